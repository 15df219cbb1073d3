<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>CZkViewerDlg</name>
    <message>
        <source>영상복구: %1</source>
        <translation>影片修復：%1</translation>
    </message>
    <message>
        <source>선택 영상을 저장하시겠습니까?</source>
        <translation>要儲存所選錄影嗎？</translation>
    </message>
    <message>
        <source>전체 영상을 저장하려면 시간이 많이 걸립니다.<byte value="xd"/>
계속 진행하시겠습니까?</source>
        <translation>儲存全部錄影需要很長時間。<byte value="xd"/>
要繼續嗎？</translation>
    </message>
    <message>
        <source>(경로 : %1/)</source>
        <translation>（路徑：%1/）</translation>
    </message>
    <message>
        <source>JPG Image(*.jpg)</source>
        <translation>JPG 影像(*.jpg)</translation>
    </message>
    <message>
        <source>영상을 %1/ 에 캡처하였습니다.</source>
        <translation>畫面已擷取到 %1/。</translation>
    </message>
    <message>
        <source>Making the evidence package...</source>
        <translation>正在製作證據包...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The evidence package was saved in
%1</source>
        <translation>證據包已儲存到
%1</translation>
    </message>
    <message>
        <source>The evidence package was canceled; nothing was kept.</source>
        <translation>已取消製作證據包，未保留任何檔案。</translation>
    </message>
    <message>
        <source>The evidence package could not be made; nothing was kept.
%1</source>
        <translation>無法製作證據包，未保留任何檔案。
%1</translation>
    </message>
    <message>
        <source>위도: %1</source>
        <translation>緯度：%1</translation>
    </message>
    <message>
        <source>경도: %1</source>
        <translation>經度：%1</translation>
    </message>
    <message>
        <source>선택된 drive가 제거되었습니다. drive를 다시 선택하여 주세요.</source>
        <translation>所選磁碟機已被移除，請重新選擇磁碟機。</translation>
    </message>
    <message>
        <source>영상복구</source>
        <translation>影片修復</translation>
    </message>
    <message>
        <source>G-Sensor 그래프</source>
        <translation>G-Sensor 曲線圖</translation>
    </message>
    <message>
        <source>전  체</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>상  시</source>
        <translation>常規</translation>
    </message>
    <message>
        <source>이벤트</source>
        <translation>事件</translation>
    </message>
    <message>
        <source>주  차</source>
        <translation>停車</translation>
    </message>
    <message>
        <source>파일이름</source>
        <translation>檔案名稱</translation>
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
        <translation>儲存錄影</translation>
    </message>
    <message>
        <source>개별 변환</source>
        <translation>儲存所選錄影</translation>
    </message>
    <message>
        <source>전체 변환</source>
        <translation>儲存全部錄影</translation>
    </message>
    <message>
        <source>Export evidence...</source>
        <translation>匯出證據...</translation>
    </message>
</context>
<context>
    <name>zk::CGSensorDlg</name>
    <message>
        <source>닫기</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>G-Sensor 그래프</source>
        <translation>G-Sensor 曲線圖</translation>
    </message>
    <message>
        <source>센서값</source>
        <translation>感測器值</translation>
    </message>
    <message>
        <source>시간</source>
        <translation>時間</translation>
    </message>
</context>
<context>
    <name>zk::CKVFSFormatterDlg</name>
    <message>
        <source>[ERROR] Format canceled while finding disk information.</source>
        <translation>[錯誤] 讀取磁碟資訊時格式化已中止。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while deleting partition.</source>
        <translation>[錯誤] 刪除分割區時格式化已中止。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while creating FAT partition.</source>
        <translation>[錯誤] 建立 FAT 分割區時格式化已中止。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while creating KVFS partition.</source>
        <translation>[錯誤] 建立 KVFS 分割區時格式化已中止。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while formatting KVFS partition.</source>
        <translation>[錯誤] 格式化 KVFS 分割區時已中止。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while making FAT file system.</source>
        <translation>[錯誤] 建立 FAT 檔案系統時格式化已中止。</translation>
    </message>
    <message>
        <source>Format Started.</source>
        <translation>格式化已開始。</translation>
    </message>
    <message>
        <source>Delete Partition OK.</source>
        <translation>分割區已刪除。</translation>
    </message>
    <message>
        <source>Create FAT Partition OK.</source>
        <translation>FAT 分割區已建立。</translation>
    </message>
    <message>
        <source>Create KVFS Partition OK.</source>
        <translation>KVFS 分割區已建立。</translation>
    </message>
    <message>
        <source>Format KVFS Partition OK.</source>
        <translation>KVFS 分割區已格式化。</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式化</translation>
    </message>
    <message>
        <source>Storage Info</source>
        <translation>儲存裝置資訊</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>重新載入</translation>
    </message>
    <message>
        <source>Storage Capacity :</source>
        <translation>容量：</translation>
    </message>
    <message>
        <source>NO Selected Storage</source>
        <translation>未選擇儲存裝置</translation>
    </message>
    <message>
        <source>Partitions</source>
        <translation>分割區</translation>
    </message>
    <message>
        <source>Using FAT File system</source>
        <translation>使用 FAT 檔案系統</translation>
    </message>
    <message>
        <source>Using KVFS File system</source>
        <translation>使用 KVFS 檔案系統</translation>
    </message>
    <message>
        <source>KVFS Directories</source>
        <translation>KVFS 資料夾</translation>
    </message>
    <message>
        <source>DIRECTORY NAME</source>
        <translation>資料夾名稱</translation>
    </message>
    <message>
        <source>CAPACITY(%)</source>
        <translation>容量(%)</translation>
    </message>
    <message>
        <source>OK, You can format this drive.</source>
        <translation>可以格式化此磁碟機。</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>就緒...</translation>
    </message>
    <message>
        <source>FORMAT</source>
        <translation>格式化</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Insert SD-CARD then reload...</source>
        <translation>請插入 SD 卡後重新載入...</translation>
    </message>
    <message>
        <source>No Selected storage</source>
        <translation>未選擇儲存裝置</translation>
    </message>
    <message>
        <source>The card cannot be opened for writing.
Formatting a card needs administrator rights or the system&apos;s disk service (UDisks2), which asks for them.
%1</source>
        <translation>無法以寫入方式開啟記憶卡。
格式化記憶卡需要系統管理員權限，或由系統磁碟服務 (UDisks2) 請求授權。
%1</translation>
    </message>
    <message>
        <source>%1 (%2 MB, %3 GB) storage selected</source>
        <translation>已選擇 %1 (%2 MB, %3 GB)</translation>
    </message>
    <message>
        <source>Capacity Exceeded(%1 %),  MUST BE 100% !!</source>
        <translation>容量超出 (%1 %)，必須為 100%！</translation>
    </message>
    <message>
        <source>Capacity Lacked(%1 %),  MUST BE 100% !!</source>
        <translation>容量不足 (%1 %)，必須為 100%！</translation>
    </message>
    <message>
        <source>Capacity Exceeded: the card is larger than 2 TB, the most the recorder can use.</source>
        <translation>容量超出：記憶卡大於記錄器可用的上限 2 TB。</translation>
    </message>
    <message>
        <source>All data will be erased. Do you want to continue?
%1</source>
        <translation>所有資料將被清除。要繼續嗎？
%1</translation>
    </message>
    <message>
        <source>The card is in use (%1) and cannot be formatted. Close what uses it and try again.</source>
        <translation>記憶卡正在使用中 (%1)，無法格式化。請關閉正在使用它的程式後重試。</translation>
    </message>
    <message>
        <source>The card cannot be opened for writing.
%1</source>
        <translation>無法以寫入方式開啟記憶卡。
%1</translation>
    </message>
    <message>
        <source>Format Completed. Please reload drive list.</source>
        <translation>格式化完成。請重新載入磁碟機清單。</translation>
    </message>
    <message>
        <source>Format Completed.</source>
        <translation>格式化完成。</translation>
    </message>
    <message>
        <source>NEW MEDIA or DRIVE detected.
Reload ?</source>
        <translation>偵測到新的媒體或磁碟機。
要重新載入嗎？</translation>
    </message>
    <message>
        <source>Selected drive has been removed. Reload drive list in Format window.</source>
        <translation>所選磁碟機已被移除。請在格式化視窗中重新載入磁碟機清單。</translation>
    </message>
</context>
<context>
    <name>zk::CQELMapView</name>
    <message>
        <source>offline: no map tiles (the map file cannot be read)</source>
        <translation>離線：沒有地圖圖塊（無法讀取地圖檔案）</translation>
    </message>
    <message>
        <source>offline: cached map tiles</source>
        <translation>離線：使用快取的地圖圖塊</translation>
    </message>
</context>
<context>
    <name>zk::CRepairWindow</name>
    <message>
        <source>영상복구 - zkrepair</source>
        <translation>影片修復 - zkrepair</translation>
    </message>
    <message>
        <source>Choose a recording to repair</source>
        <translation>請選擇要修復的錄影</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>開啟...</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>修復</translation>
    </message>
    <message>
        <source>Camera %1 (%2): %3 whole pictures</source>
        <translation>攝影機 %1 (%2)：%3 個完整畫面</translation>
    </message>
    <message>
        <source>Sound: %1 whole chunks</source>
        <translation>聲音：%1 個完整資料塊</translation>
    </message>
    <message>
        <source>Driving data: %1 records</source>
        <translation>行車資料：%1 筆記錄</translation>
    </message>
    <message>
        <source>Nothing is damaged.</source>
        <translation>沒有損壞。</translation>
    </message>
    <message>
        <source>Damaged:</source>
        <translation>損壞：</translation>
    </message>
    <message>
        <source>Nothing can be saved from this file.</source>
        <translation>此檔案中沒有可儲存的內容。</translation>
    </message>
    <message>
        <source>Recordings (*.avi *.AVI);;All files (*)</source>
        <translation>錄影 (*.avi *.AVI);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Repairing into %1 ...</source>
        <translation>正在修復到 %1 ...</translation>
    </message>
    <message>
        <source>Repaired: %1</source>
        <translation>已修復：%1</translation>
    </message>
    <message>
        <source>Cancelled; nothing was written.</source>
        <translation>已取消，未寫入任何內容。</translation>
    </message>
    <message>
        <source>Not repaired: %1</source>
        <translation>未能修復：%1</translation>
    </message>
</context>
<context>
    <name>zk::CSelectDriveDlg</name>
    <message>
        <source>닫기</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>드라이브 선택</source>
        <translation>選擇磁碟機</translation>
    </message>
    <message>
        <source>Select a card or a folder</source>
        <translation>請選擇記憶卡或資料夾</translation>
    </message>
</context>
<context>
    <name>zk::CSettingDlg</name>
    <message>
        <source>저장할 디렉토리를 선택하세요</source>
        <translation>請選擇儲存資料夾</translation>
    </message>
    <message>
        <source>끄기</source>
        <translation>關</translation>
    </message>
    <message>
        <source>켜기</source>
        <translation>開</translation>
    </message>
    <message>
        <source>1단계(둔감)</source>
        <translation>1級 (遲鈍)</translation>
    </message>
    <message>
        <source>2단계</source>
        <translation>2級</translation>
    </message>
    <message>
        <source>3단계</source>
        <translation>3級</translation>
    </message>
    <message>
        <source>4단계</source>
        <translation>4級</translation>
    </message>
    <message>
        <source>5단계(보통)</source>
        <translation>5級 (一般)</translation>
    </message>
    <message>
        <source>6단계</source>
        <translation>6級</translation>
    </message>
    <message>
        <source>7단계</source>
        <translation>7級</translation>
    </message>
    <message>
        <source>8단계</source>
        <translation>8級</translation>
    </message>
    <message>
        <source>9단계</source>
        <translation>9級</translation>
    </message>
    <message>
        <source>10단계(민감)</source>
        <translation>10級 (靈敏)</translation>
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
        <translation>移動+碰撞</translation>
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
        <translation>遲鈍</translation>
    </message>
    <message>
        <source>보통</source>
        <translation>一般</translation>
    </message>
    <message>
        <source>민감</source>
        <translation>靈敏</translation>
    </message>
    <message>
        <source>1단계(낮음)</source>
        <translation>1級 (低)</translation>
    </message>
    <message>
        <source>2단계(중간)</source>
        <translation>2級 (中)</translation>
    </message>
    <message>
        <source>3단계(높음)</source>
        <translation>3級 (高)</translation>
    </message>
    <message>
        <source>이미지</source>
        <translation>圖片</translation>
    </message>
    <message>
        <source>시계</source>
        <translation>時鐘</translation>
    </message>
    <message>
        <source>화면 끄기</source>
        <translation>關閉螢幕</translation>
    </message>
    <message>
        <source>1분</source>
        <translation>1分鐘</translation>
    </message>
    <message>
        <source>5분</source>
        <translation>5分鐘</translation>
    </message>
    <message>
        <source>10분</source>
        <translation>10分鐘</translation>
    </message>
    <message>
        <source>점멸</source>
        <translation>閃爍</translation>
    </message>
    <message>
        <source>0단계(Mute)</source>
        <translation>0級 (靜音)</translation>
    </message>
    <message>
        <source>1단계(작게)</source>
        <translation>1級 (小)</translation>
    </message>
    <message>
        <source>2단계(보통)</source>
        <translation>2級 (一般)</translation>
    </message>
    <message>
        <source>3단계(크게)</source>
        <translation>3級 (大)</translation>
    </message>
    <message>
        <source>녹화 설정</source>
        <translation>錄影設定</translation>
    </message>
    <message>
        <source>충격감도 설정</source>
        <translation>碰撞靈敏度設定</translation>
    </message>
    <message>
        <source>화면 설정</source>
        <translation>螢幕設定</translation>
    </message>
    <message>
        <source>시스템 설정</source>
        <translation>系統設定</translation>
    </message>
    <message>
        <source>경로 설정</source>
        <translation>路徑設定</translation>
    </message>
    <message>
        <source>녹화화질</source>
        <translation>錄影畫質</translation>
    </message>
    <message>
        <source>주차모드</source>
        <translation>停車模式</translation>
    </message>
    <message>
        <source>자동종료</source>
        <translation>自動關機</translation>
    </message>
    <message>
        <source>종료전압</source>
        <translation>關機電壓</translation>
    </message>
    <message>
        <source>음성녹음</source>
        <translation>錄音</translation>
    </message>
    <message>
        <source>주행감도</source>
        <translation>行車靈敏度</translation>
    </message>
    <message>
        <source>주차감도</source>
        <translation>停車靈敏度</translation>
    </message>
    <message>
        <source>모션감도</source>
        <translation>移動靈敏度</translation>
    </message>
    <message>
        <source>LCD 밝기</source>
        <translation>LCD 亮度</translation>
    </message>
    <message>
        <source>화면보호기</source>
        <translation>螢幕保護</translation>
    </message>
    <message>
        <source>화면보호기 전환</source>
        <translation>螢幕保護啟動時間</translation>
    </message>
    <message>
        <source>전방 LED</source>
        <translation>前置 LED</translation>
    </message>
    <message>
        <source>후방 LED</source>
        <translation>後置 LED</translation>
    </message>
    <message>
        <source>스피커 음량</source>
        <translation>揚聲器音量</translation>
    </message>
    <message>
        <source>음성멘트</source>
        <translation>語音提示</translation>
    </message>
    <message>
        <source>GPS 시간설정</source>
        <translation>GPS 時間設定</translation>
    </message>
    <message>
        <source>영상저장</source>
        <translation>錄影儲存</translation>
    </message>
    <message>
        <source>영상캡처</source>
        <translation>截圖儲存</translation>
    </message>
    <message>
        <source>환경 설정</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>종료온도</source>
        <translation>關機溫度</translation>
    </message>
    <message>
        <source>기본값</source>
        <translation>預設值</translation>
    </message>
    <message>
        <source>저장</source>
        <translation>儲存</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>폴더를 찾을 수 없습니다: %1
이전 폴더를 그대로 사용합니다: %2</source>
        <translation>找不到資料夾：%1
繼續使用原來的資料夾：%2</translation>
    </message>
    <message>
        <source>Failuer save Setting.</source>
        <translation>儲存設定失敗。</translation>
    </message>
</context>
<context>
    <name>zk::CSystemInfo</name>
    <message>
        <source>%1 정보</source>
        <translation>關於 %1</translation>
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
        <translation>確定</translation>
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
