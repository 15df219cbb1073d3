<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CZkViewerDlg</name>
    <message>
        <source>영상복구: %1</source>
        <translation>视频修复：%1</translation>
    </message>
    <message>
        <source>선택 영상을 저장하시겠습니까?</source>
        <translation>要保存所选录像吗？</translation>
    </message>
    <message>
        <source>전체 영상을 저장하려면 시간이 많이 걸립니다.<byte value="xd"/>
계속 진행하시겠습니까?</source>
        <translation>保存全部录像需要很长时间。<byte value="xd"/>
要继续吗？</translation>
    </message>
    <message>
        <source>(경로 : %1/)</source>
        <translation>（路径：%1/）</translation>
    </message>
    <message>
        <source>JPG Image(*.jpg)</source>
        <translation>JPG 图像(*.jpg)</translation>
    </message>
    <message>
        <source>영상을 %1/ 에 캡처하였습니다.</source>
        <translation>画面已截取到 %1/。</translation>
    </message>
    <message>
        <source>Making the evidence package...</source>
        <translation>正在制作证据包...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The evidence package was saved in
%1</source>
        <translation>证据包已保存到
%1</translation>
    </message>
    <message>
        <source>The evidence package was canceled; nothing was kept.</source>
        <translation>已取消制作证据包，未保留任何文件。</translation>
    </message>
    <message>
        <source>The evidence package could not be made; nothing was kept.
%1</source>
        <translation>无法制作证据包，未保留任何文件。
%1</translation>
    </message>
    <message>
        <source>위도: %1</source>
        <translation>纬度：%1</translation>
    </message>
    <message>
        <source>경도: %1</source>
        <translation>经度：%1</translation>
    </message>
    <message>
        <source>선택된 drive가 제거되었습니다. drive를 다시 선택하여 주세요.</source>
        <translation>所选驱动器已被移除，请重新选择驱动器。</translation>
    </message>
    <message>
        <source>영상복구</source>
        <translation>视频修复</translation>
    </message>
    <message>
        <source>G-Sensor 그래프</source>
        <translation>G-Sensor 曲线图</translation>
    </message>
    <message>
        <source>전  체</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>상  시</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>이벤트</source>
        <translation>事件</translation>
    </message>
    <message>
        <source>주  차</source>
        <translation>停车</translation>
    </message>
    <message>
        <source>파일이름</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>날짜</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>크기</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>영상변환</source>
        <translation>保存录像</translation>
    </message>
    <message>
        <source>개별 변환</source>
        <translation>保存所选录像</translation>
    </message>
    <message>
        <source>전체 변환</source>
        <translation>保存全部录像</translation>
    </message>
    <message>
        <source>Export evidence...</source>
        <translation>导出证据...</translation>
    </message>
</context>
<context>
    <name>zk::CGSensorDlg</name>
    <message>
        <source>닫기</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>G-Sensor 그래프</source>
        <translation>G-Sensor 曲线图</translation>
    </message>
    <message>
        <source>센서값</source>
        <translation>传感器值</translation>
    </message>
    <message>
        <source>시간</source>
        <translation>时间</translation>
    </message>
</context>
<context>
    <name>zk::CKVFSFormatterDlg</name>
    <message>
        <source>[ERROR] Format canceled while finding disk information.</source>
        <translation>[错误] 读取磁盘信息时格式化已中止。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while deleting partition.</source>
        <translation>[错误] 删除分区时格式化已中止。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while creating FAT partition.</source>
        <translation>[错误] 创建 FAT 分区时格式化已中止。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while creating KVFS partition.</source>
        <translation>[错误] 创建 KVFS 分区时格式化已中止。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while formatting KVFS partition.</source>
        <translation>[错误] 格式化 KVFS 分区时已中止。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while making FAT file system.</source>
        <translation>[错误] 创建 FAT 文件系统时格式化已中止。</translation>
    </message>
    <message>
        <source>Format Started.</source>
        <translation>格式化已开始。</translation>
    </message>
    <message>
        <source>Delete Partition OK.</source>
        <translation>分区已删除。</translation>
    </message>
    <message>
        <source>Create FAT Partition OK.</source>
        <translation>FAT 分区已创建。</translation>
    </message>
    <message>
        <source>Create KVFS Partition OK.</source>
        <translation>KVFS 分区已创建。</translation>
    </message>
    <message>
        <source>Format KVFS Partition OK.</source>
        <translation>KVFS 分区已格式化。</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式化</translation>
    </message>
    <message>
        <source>Storage Info</source>
        <translation>存储信息</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>重新载入</translation>
    </message>
    <message>
        <source>Storage Capacity :</source>
        <translation>容量：</translation>
    </message>
    <message>
        <source>NO Selected Storage</source>
        <translation>未选择存储设备</translation>
    </message>
    <message>
        <source>Partitions</source>
        <translation>分区</translation>
    </message>
    <message>
        <source>Using FAT File system</source>
        <translation>使用 FAT 文件系统</translation>
    </message>
    <message>
        <source>Using KVFS File system</source>
        <translation>使用 KVFS 文件系统</translation>
    </message>
    <message>
        <source>KVFS Directories</source>
        <translation>KVFS 文件夹</translation>
    </message>
    <message>
        <source>DIRECTORY NAME</source>
        <translation>文件夹名称</translation>
    </message>
    <message>
        <source>CAPACITY(%)</source>
        <translation>容量(%)</translation>
    </message>
    <message>
        <source>OK, You can format this drive.</source>
        <translation>可以格式化此驱动器。</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>就绪...</translation>
    </message>
    <message>
        <source>FORMAT</source>
        <translation>格式化</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Insert SD-CARD then reload...</source>
        <translation>请插入 SD 卡后重新载入...</translation>
    </message>
    <message>
        <source>No Selected storage</source>
        <translation>未选择存储设备</translation>
    </message>
    <message>
        <source>The card cannot be opened for writing.
Formatting a card needs administrator rights or the system&apos;s disk service (UDisks2), which asks for them.
%1</source>
        <translation>无法以写入方式打开存储卡。
格式化存储卡需要管理员权限，或由系统磁盘服务 (UDisks2) 请求授权。
%1</translation>
    </message>
    <message>
        <source>%1 (%2 MB, %3 GB) storage selected</source>
        <translation>已选择 %1 (%2 MB, %3 GB)</translation>
    </message>
    <message>
        <source>Capacity Exceeded(%1 %),  MUST BE 100% !!</source>
        <translation>容量超出 (%1 %)，必须为 100%！</translation>
    </message>
    <message>
        <source>Capacity Lacked(%1 %),  MUST BE 100% !!</source>
        <translation>容量不足 (%1 %)，必须为 100%！</translation>
    </message>
    <message>
        <source>Capacity Exceeded: the card is larger than 2 TB, the most the recorder can use.</source>
        <translation>容量超出：存储卡大于记录仪可用的上限 2 TB。</translation>
    </message>
    <message>
        <source>All data will be erased. Do you want to continue?
%1</source>
        <translation>所有数据将被清除。要继续吗？
%1</translation>
    </message>
    <message>
        <source>The card is in use (%1) and cannot be formatted. Close what uses it and try again.</source>
        <translation>存储卡正在使用中 (%1)，无法格式化。请关闭正在使用它的程序后重试。</translation>
    </message>
    <message>
        <source>The card cannot be opened for writing.
%1</source>
        <translation>无法以写入方式打开存储卡。
%1</translation>
    </message>
    <message>
        <source>Format Completed. Please reload drive list.</source>
        <translation>格式化完成。请重新载入驱动器列表。</translation>
    </message>
    <message>
        <source>Format Completed.</source>
        <translation>格式化完成。</translation>
    </message>
    <message>
        <source>NEW MEDIA or DRIVE detected.
Reload ?</source>
        <translation>检测到新的介质或驱动器。
要重新载入吗？</translation>
    </message>
    <message>
        <source>Selected drive has been removed. Reload drive list in Format window.</source>
        <translation>所选驱动器已被移除。请在格式化窗口中重新载入驱动器列表。</translation>
    </message>
</context>
<context>
    <name>zk::CQELMapView</name>
    <message>
        <source>offline: no map tiles (the map file cannot be read)</source>
        <translation>离线：没有地图图块（无法读取地图文件）</translation>
    </message>
    <message>
        <source>offline: cached map tiles</source>
        <translation>离线：使用缓存的地图图块</translation>
    </message>
</context>
<context>
    <name>zk::CRepairWindow</name>
    <message>
        <source>영상복구 - zkrepair</source>
        <translation>视频修复 - zkrepair</translation>
    </message>
    <message>
        <source>Choose a recording to repair</source>
        <translation>请选择要修复的录像</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>打开...</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>修复</translation>
    </message>
    <message>
        <source>Camera %1 (%2): %3 whole pictures</source>
        <translation>摄像头 %1 (%2)：%3 个完整画面</translation>
    </message>
    <message>
        <source>Sound: %1 whole chunks</source>
        <translation>声音：%1 个完整数据块</translation>
    </message>
    <message>
        <source>Driving data: %1 records</source>
        <translation>行车数据：%1 条记录</translation>
    </message>
    <message>
        <source>Nothing is damaged.</source>
        <translation>没有损坏。</translation>
    </message>
    <message>
        <source>Damaged:</source>
        <translation>损坏：</translation>
    </message>
    <message>
        <source>Nothing can be saved from this file.</source>
        <translation>此文件中没有可保存的内容。</translation>
    </message>
    <message>
        <source>Recordings (*.avi *.AVI);;All files (*)</source>
        <translation>录像 (*.avi *.AVI);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Repairing into %1 ...</source>
        <translation>正在修复到 %1 ...</translation>
    </message>
    <message>
        <source>Repaired: %1</source>
        <translation>已修复：%1</translation>
    </message>
    <message>
        <source>Cancelled; nothing was written.</source>
        <translation>已取消，未写入任何内容。</translation>
    </message>
    <message>
        <source>Not repaired: %1</source>
        <translation>未能修复：%1</translation>
    </message>
</context>
<context>
    <name>zk::CSelectDriveDlg</name>
    <message>
        <source>닫기</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>드라이브 선택</source>
        <translation>选择驱动器</translation>
    </message>
    <message>
        <source>Select a card or a folder</source>
        <translation>请选择存储卡或文件夹</translation>
    </message>
</context>
<context>
    <name>zk::CSettingDlg</name>
    <message>
        <source>저장할 디렉토리를 선택하세요</source>
        <translation>请选择保存文件夹</translation>
    </message>
    <message>
        <source>끄기</source>
        <translation>关</translation>
    </message>
    <message>
        <source>켜기</source>
        <translation>开</translation>
    </message>
    <message>
        <source>1단계(둔감)</source>
        <translation>1级 (迟钝)</translation>
    </message>
    <message>
        <source>2단계</source>
        <translation>2级</translation>
    </message>
    <message>
        <source>3단계</source>
        <translation>3级</translation>
    </message>
    <message>
        <source>4단계</source>
        <translation>4级</translation>
    </message>
    <message>
        <source>5단계(보통)</source>
        <translation>5级 (一般)</translation>
    </message>
    <message>
        <source>6단계</source>
        <translation>6级</translation>
    </message>
    <message>
        <source>7단계</source>
        <translation>7级</translation>
    </message>
    <message>
        <source>8단계</source>
        <translation>8级</translation>
    </message>
    <message>
        <source>9단계</source>
        <translation>9级</translation>
    </message>
    <message>
        <source>10단계(민감)</source>
        <translation>10级 (灵敏)</translation>
    </message>
    <message>
        <source>낮음</source>
        <translation>低</translation>
    </message>
    <message>
        <source>중간</source>
        <translation>中</translation>
    </message>
    <message>
        <source>높음</source>
        <translation>高</translation>
    </message>
    <message>
        <source>모션+충격</source>
        <translation>移动+碰撞</translation>
    </message>
    <message>
        <source>충격</source>
        <translation>碰撞</translation>
    </message>
    <message>
        <source>60도</source>
        <translation>60℃</translation>
    </message>
    <message>
        <source>65도</source>
        <translation>65℃</translation>
    </message>
    <message>
        <source>70도</source>
        <translation>70℃</translation>
    </message>
    <message>
        <source>75도</source>
        <translation>75℃</translation>
    </message>
    <message>
        <source>80도</source>
        <translation>80℃</translation>
    </message>
    <message>
        <source>85도</source>
        <translation>85℃</translation>
    </message>
    <message>
        <source>90도</source>
        <translation>90℃</translation>
    </message>
    <message>
        <source>95도</source>
        <translation>95℃</translation>
    </message>
    <message>
        <source>100도</source>
        <translation>100℃</translation>
    </message>
    <message>
        <source>105도</source>
        <translation>105℃</translation>
    </message>
    <message>
        <source>둔감</source>
        <translation>迟钝</translation>
    </message>
    <message>
        <source>보통</source>
        <translation>一般</translation>
    </message>
    <message>
        <source>민감</source>
        <translation>灵敏</translation>
    </message>
    <message>
        <source>1단계(낮음)</source>
        <translation>1级 (低)</translation>
    </message>
    <message>
        <source>2단계(중간)</source>
        <translation>2级 (中)</translation>
    </message>
    <message>
        <source>3단계(높음)</source>
        <translation>3级 (高)</translation>
    </message>
    <message>
        <source>이미지</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>시계</source>
        <translation>时钟</translation>
    </message>
    <message>
        <source>화면 끄기</source>
        <translation>关闭屏幕</translation>
    </message>
    <message>
        <source>1분</source>
        <translation>1分钟</translation>
    </message>
    <message>
        <source>5분</source>
        <translation>5分钟</translation>
    </message>
    <message>
        <source>10분</source>
        <translation>10分钟</translation>
    </message>
    <message>
        <source>점멸</source>
        <translation>闪烁</translation>
    </message>
    <message>
        <source>0단계(Mute)</source>
        <translation>0级 (静音)</translation>
    </message>
    <message>
        <source>1단계(작게)</source>
        <translation>1级 (小)</translation>
    </message>
    <message>
        <source>2단계(보통)</source>
        <translation>2级 (一般)</translation>
    </message>
    <message>
        <source>3단계(크게)</source>
        <translation>3级 (大)</translation>
    </message>
    <message>
        <source>녹화 설정</source>
        <translation>录像设置</translation>
    </message>
    <message>
        <source>충격감도 설정</source>
        <translation>碰撞灵敏度设置</translation>
    </message>
    <message>
        <source>화면 설정</source>
        <translation>屏幕设置</translation>
    </message>
    <message>
        <source>시스템 설정</source>
        <translation>系统设置</translation>
    </message>
    <message>
        <source>경로 설정</source>
        <translation>路径设置</translation>
    </message>
    <message>
        <source>녹화화질</source>
        <translation>录像画质</translation>
    </message>
    <message>
        <source>주차모드</source>
        <translation>停车模式</translation>
    </message>
    <message>
        <source>자동종료</source>
        <translation>自动关机</translation>
    </message>
    <message>
        <source>종료전압</source>
        <translation>关机电压</translation>
    </message>
    <message>
        <source>음성녹음</source>
        <translation>录音</translation>
    </message>
    <message>
        <source>주행감도</source>
        <translation>行车灵敏度</translation>
    </message>
    <message>
        <source>주차감도</source>
        <translation>停车灵敏度</translation>
    </message>
    <message>
        <source>모션감도</source>
        <translation>移动灵敏度</translation>
    </message>
    <message>
        <source>LCD 밝기</source>
        <translation>LCD 亮度</translation>
    </message>
    <message>
        <source>화면보호기</source>
        <translation>屏幕保护</translation>
    </message>
    <message>
        <source>화면보호기 전환</source>
        <translation>屏保启动时间</translation>
    </message>
    <message>
        <source>전방 LED</source>
        <translation>前置 LED</translation>
    </message>
    <message>
        <source>후방 LED</source>
        <translation>后置 LED</translation>
    </message>
    <message>
        <source>스피커 음량</source>
        <translation>扬声器音量</translation>
    </message>
    <message>
        <source>음성멘트</source>
        <translation>语音提示</translation>
    </message>
    <message>
        <source>GPS 시간설정</source>
        <translation>GPS 时间设置</translation>
    </message>
    <message>
        <source>영상저장</source>
        <translation>录像保存</translation>
    </message>
    <message>
        <source>영상캡처</source>
        <translation>截图保存</translation>
    </message>
    <message>
        <source>환경 설정</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>종료온도</source>
        <translation>关机温度</translation>
    </message>
    <message>
        <source>기본값</source>
        <translation>默认值</translation>
    </message>
    <message>
        <source>저장</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>폴더를 찾을 수 없습니다: %1
이전 폴더를 그대로 사용합니다: %2</source>
        <translation>找不到文件夹：%1
继续使用原来的文件夹：%2</translation>
    </message>
    <message>
        <source>Failuer save Setting.</source>
        <translation>保存设置失败。</translation>
    </message>
</context>
<context>
    <name>zk::CSystemInfo</name>
    <message>
        <source>%1 정보</source>
        <translation>关于 %1</translation>
    </message>
    <message>
        <source>%1 %2<byte value="xd"/>
<byte value="xd"/>
버전 %3<byte value="xd"/>
<byte value="xd"/>
%4</source>
        <translation>%1 %2<byte value="xd"/>
<byte value="xd"/>
版本 %3<byte value="xd"/>
<byte value="xd"/>
%4</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>zk::CZoomDlg</name>
    <message>
        <source>Zoom</source>
        <translation>放大</translation>
    </message>
</context>
</TS>
