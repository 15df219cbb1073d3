<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CZkViewerDlg</name>
    <message>
        <source>영상복구: %1</source>
        <translation>Recording repair: %1</translation>
    </message>
    <message>
        <source>선택 영상을 저장하시겠습니까?</source>
        <translation>Save the selected recording?</translation>
    </message>
    <message>
        <source>전체 영상을 저장하려면 시간이 많이 걸립니다.<byte value="xd"/>
계속 진행하시겠습니까?</source>
        <translation>Saving all recordings takes a long time.<byte value="xd"/>
Do you want to continue?</translation>
    </message>
    <message>
        <source>(경로 : %1/)</source>
        <translation>(folder: %1/)</translation>
    </message>
    <message>
        <source>JPG Image(*.jpg)</source>
        <translation>JPG Image(*.jpg)</translation>
    </message>
    <message>
        <source>영상을 %1/ 에 캡처하였습니다.</source>
        <translation>The pictures were captured to %1/.</translation>
    </message>
    <message>
        <source>Making the evidence package...</source>
        <translation>Making the evidence package...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>The evidence package was saved in
%1</source>
        <translation>The evidence package was saved in
%1</translation>
    </message>
    <message>
        <source>The evidence package was canceled; nothing was kept.</source>
        <translation>The evidence package was canceled; nothing was kept.</translation>
    </message>
    <message>
        <source>The evidence package could not be made; nothing was kept.
%1</source>
        <translation>The evidence package could not be made; nothing was kept.
%1</translation>
    </message>
    <message>
        <source>위도: %1</source>
        <translation>Lat: %1</translation>
    </message>
    <message>
        <source>경도: %1</source>
        <translation>Lon: %1</translation>
    </message>
    <message>
        <source>선택된 drive가 제거되었습니다. drive를 다시 선택하여 주세요.</source>
        <translation>The selected drive was removed. Please choose a drive again.</translation>
    </message>
    <message>
        <source>영상복구</source>
        <translation>Repair a recording</translation>
    </message>
    <message>
        <source>G-Sensor 그래프</source>
        <translation>G-sensor graph</translation>
    </message>
    <message>
        <source>전  체</source>
        <translation>All</translation>
    </message>
    <message>
        <source>상  시</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>이벤트</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>주  차</source>
        <translation>Parking</translation>
    </message>
    <message>
        <source>파일이름</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>날짜</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>크기</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>영상변환</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>개별 변환</source>
        <translation>Save selected</translation>
    </message>
    <message>
        <source>전체 변환</source>
        <translation>Save all</translation>
    </message>
    <message>
        <source>Export evidence...</source>
        <translation>Export evidence...</translation>
    </message>
</context>
<context>
    <name>zk::CGSensorDlg</name>
    <message>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>G-Sensor 그래프</source>
        <translation>G-sensor graph</translation>
    </message>
    <message>
        <source>센서값</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>시간</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>zk::CKVFSFormatterDlg</name>
    <message>
        <source>[ERROR] Format canceled while finding disk information.</source>
        <translation>[ERROR] Format canceled while finding disk information.</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while deleting partition.</source>
        <translation>[ERROR] Format canceled while deleting partition.</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while creating FAT partition.</source>
        <translation>[ERROR] Format canceled while creating FAT partition.</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while creating KVFS partition.</source>
        <translation>[ERROR] Format canceled while creating KVFS partition.</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while formatting KVFS partition.</source>
        <translation>[ERROR] Format canceled while formatting KVFS partition.</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while making FAT file system.</source>
        <translation>[ERROR] Format canceled while making FAT file system.</translation>
    </message>
    <message>
        <source>Format Started.</source>
        <translation>Format Started.</translation>
    </message>
    <message>
        <source>Delete Partition OK.</source>
        <translation>Delete Partition OK.</translation>
    </message>
    <message>
        <source>Create FAT Partition OK.</source>
        <translation>Create FAT Partition OK.</translation>
    </message>
    <message>
        <source>Create KVFS Partition OK.</source>
        <translation>Create KVFS Partition OK.</translation>
    </message>
    <message>
        <source>Format KVFS Partition OK.</source>
        <translation>Format KVFS Partition OK.</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Storage Info</source>
        <translation>Storage Info</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Storage Capacity :</source>
        <translation>Storage Capacity :</translation>
    </message>
    <message>
        <source>NO Selected Storage</source>
        <translation>NO Selected Storage</translation>
    </message>
    <message>
        <source>Partitions</source>
        <translation>Partitions</translation>
    </message>
    <message>
        <source>Using FAT File system</source>
        <translation>Using FAT File system</translation>
    </message>
    <message>
        <source>Using KVFS File system</source>
        <translation>Using KVFS File system</translation>
    </message>
    <message>
        <source>KVFS Directories</source>
        <translation>KVFS Directories</translation>
    </message>
    <message>
        <source>DIRECTORY NAME</source>
        <translation>DIRECTORY NAME</translation>
    </message>
    <message>
        <source>CAPACITY(%)</source>
        <translation>CAPACITY(%)</translation>
    </message>
    <message>
        <source>OK, You can format this drive.</source>
        <translation>OK, You can format this drive.</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>Ready...</translation>
    </message>
    <message>
        <source>FORMAT</source>
        <translation>FORMAT</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>CLOSE</translation>
    </message>
    <message>
        <source>Insert SD-CARD then reload...</source>
        <translation>Insert SD-CARD then reload...</translation>
    </message>
    <message>
        <source>No Selected storage</source>
        <translation>No Selected storage</translation>
    </message>
    <message>
        <source>The card cannot be opened for writing.
Formatting a card needs administrator rights or the system&apos;s disk service (UDisks2), which asks for them.
%1</source>
        <translation>The card cannot be opened for writing.
Formatting a card needs administrator rights or the system's disk service (UDisks2), which asks for them.
%1</translation>
    </message>
    <message>
        <source>%1 (%2 MB, %3 GB) storage selected</source>
        <translation>%1 (%2 MB, %3 GB) storage selected</translation>
    </message>
    <message>
        <source>Capacity Exceeded(%1 %),  MUST BE 100% !!</source>
        <translation>Capacity Exceeded(%1 %),  MUST BE 100% !!</translation>
    </message>
    <message>
        <source>Capacity Lacked(%1 %),  MUST BE 100% !!</source>
        <translation>Capacity Lacked(%1 %),  MUST BE 100% !!</translation>
    </message>
    <message>
        <source>Capacity Exceeded: the card is larger than 2 TB, the most the recorder can use.</source>
        <translation>Capacity Exceeded: the card is larger than 2 TB, the most the recorder can use.</translation>
    </message>
    <message>
        <source>All data will be erased. Do you want to continue?
%1</source>
        <translation>All data will be erased. Do you want to continue?
%1</translation>
    </message>
    <message>
        <source>The card is in use (%1) and cannot be formatted. Close what uses it and try again.</source>
        <translation>The card is in use (%1) and cannot be formatted. Close what uses it and try again.</translation>
    </message>
    <message>
        <source>The card cannot be opened for writing.
%1</source>
        <translation>The card cannot be opened for writing.
%1</translation>
    </message>
    <message>
        <source>Format Completed. Please reload drive list.</source>
        <translation>Format Completed. Please reload drive list.</translation>
    </message>
    <message>
        <source>Format Completed.</source>
        <translation>Format Completed.</translation>
    </message>
    <message>
        <source>NEW MEDIA or DRIVE detected.
Reload ?</source>
        <translation>NEW MEDIA or DRIVE detected.
Reload ?</translation>
    </message>
    <message>
        <source>Selected drive has been removed. Reload drive list in Format window.</source>
        <translation>Selected drive has been removed. Reload drive list in Format window.</translation>
    </message>
</context>
<context>
    <name>zk::CQELMapView</name>
    <message>
        <source>offline: no map tiles (the map file cannot be read)</source>
        <translation>offline: no map tiles (the map file cannot be read)</translation>
    </message>
    <message>
        <source>offline: cached map tiles</source>
        <translation>offline: cached map tiles</translation>
    </message>
</context>
<context>
    <name>zk::CRepairWindow</name>
    <message>
        <source>영상복구 - zkrepair</source>
        <translation>Recording repair - zkrepair</translation>
    </message>
    <message>
        <source>Choose a recording to repair</source>
        <translation>Choose a recording to repair</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>Camera %1 (%2): %3 whole pictures</source>
        <translation>Camera %1 (%2): %3 whole pictures</translation>
    </message>
    <message>
        <source>Sound: %1 whole chunks</source>
        <translation>Sound: %1 whole chunks</translation>
    </message>
    <message>
        <source>Driving data: %1 records</source>
        <translation>Driving data: %1 records</translation>
    </message>
    <message>
        <source>Nothing is damaged.</source>
        <translation>Nothing is damaged.</translation>
    </message>
    <message>
        <source>Damaged:</source>
        <translation>Damaged:</translation>
    </message>
    <message>
        <source>Nothing can be saved from this file.</source>
        <translation>Nothing can be saved from this file.</translation>
    </message>
    <message>
        <source>Recordings (*.avi *.AVI);;All files (*)</source>
        <translation>Recordings (*.avi *.AVI);;All files (*)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Repairing into %1 ...</source>
        <translation>Repairing into %1 ...</translation>
    </message>
    <message>
        <source>Repaired: %1</source>
        <translation>Repaired: %1</translation>
    </message>
    <message>
        <source>Cancelled; nothing was written.</source>
        <translation>Cancelled; nothing was written.</translation>
    </message>
    <message>
        <source>Not repaired: %1</source>
        <translation>Not repaired: %1</translation>
    </message>
</context>
<context>
    <name>zk::CSelectDriveDlg</name>
    <message>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>드라이브 선택</source>
        <translation>Choose a drive</translation>
    </message>
    <message>
        <source>Select a card or a folder</source>
        <translation>Select a card or a folder</translation>
    </message>
</context>
<context>
    <name>zk::CSettingDlg</name>
    <message>
        <source>저장할 디렉토리를 선택하세요</source>
        <translation>Choose the folder to save into</translation>
    </message>
    <message>
        <source>끄기</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>켜기</source>
        <translation>On</translation>
    </message>
    <message>
        <source>1단계(둔감)</source>
        <translation>Level 1 (low)</translation>
    </message>
    <message>
        <source>2단계</source>
        <translation>Level 2</translation>
    </message>
    <message>
        <source>3단계</source>
        <translation>Level 3</translation>
    </message>
    <message>
        <source>4단계</source>
        <translation>Level 4</translation>
    </message>
    <message>
        <source>5단계(보통)</source>
        <translation>Level 5 (normal)</translation>
    </message>
    <message>
        <source>6단계</source>
        <translation>Level 6</translation>
    </message>
    <message>
        <source>7단계</source>
        <translation>Level 7</translation>
    </message>
    <message>
        <source>8단계</source>
        <translation>Level 8</translation>
    </message>
    <message>
        <source>9단계</source>
        <translation>Level 9</translation>
    </message>
    <message>
        <source>10단계(민감)</source>
        <translation>Level 10 (high)</translation>
    </message>
    <message>
        <source>낮음</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>중간</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>높음</source>
        <translation>High</translation>
    </message>
    <message>
        <source>모션+충격</source>
        <translation>Motion + shock</translation>
    </message>
    <message>
        <source>충격</source>
        <translation>Shock</translation>
    </message>
    <message>
        <source>60도</source>
        <translation>60 °C</translation>
    </message>
    <message>
        <source>65도</source>
        <translation>65 °C</translation>
    </message>
    <message>
        <source>70도</source>
        <translation>70 °C</translation>
    </message>
    <message>
        <source>75도</source>
        <translation>75 °C</translation>
    </message>
    <message>
        <source>80도</source>
        <translation>80 °C</translation>
    </message>
    <message>
        <source>85도</source>
        <translation>85 °C</translation>
    </message>
    <message>
        <source>90도</source>
        <translation>90 °C</translation>
    </message>
    <message>
        <source>95도</source>
        <translation>95 °C</translation>
    </message>
    <message>
        <source>100도</source>
        <translation>100 °C</translation>
    </message>
    <message>
        <source>105도</source>
        <translation>105 °C</translation>
    </message>
    <message>
        <source>둔감</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>보통</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>민감</source>
        <translation>High</translation>
    </message>
    <message>
        <source>1단계(낮음)</source>
        <translation>Low (1)</translation>
    </message>
    <message>
        <source>2단계(중간)</source>
        <translation>Medium (2)</translation>
    </message>
    <message>
        <source>3단계(높음)</source>
        <translation>High (3)</translation>
    </message>
    <message>
        <source>이미지</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>시계</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>화면 끄기</source>
        <translation>Screen off</translation>
    </message>
    <message>
        <source>1분</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>5분</source>
        <translation>5 min</translation>
    </message>
    <message>
        <source>10분</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>점멸</source>
        <translation>Blinking</translation>
    </message>
    <message>
        <source>0단계(Mute)</source>
        <translation>Level 0 (mute)</translation>
    </message>
    <message>
        <source>1단계(작게)</source>
        <translation>Level 1 (quiet)</translation>
    </message>
    <message>
        <source>2단계(보통)</source>
        <translation>Level 2 (normal)</translation>
    </message>
    <message>
        <source>3단계(크게)</source>
        <translation>Level 3 (loud)</translation>
    </message>
    <message>
        <source>녹화 설정</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>충격감도 설정</source>
        <translation>Shock sensitivity</translation>
    </message>
    <message>
        <source>화면 설정</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>시스템 설정</source>
        <translation>System</translation>
    </message>
    <message>
        <source>경로 설정</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>녹화화질</source>
        <translation>Video quality</translation>
    </message>
    <message>
        <source>주차모드</source>
        <translation>Parking mode</translation>
    </message>
    <message>
        <source>자동종료</source>
        <translation>Auto power-off</translation>
    </message>
    <message>
        <source>종료전압</source>
        <translation>Cut-off</translation>
    </message>
    <message>
        <source>음성녹음</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>주행감도</source>
        <translation>Driving</translation>
    </message>
    <message>
        <source>주차감도</source>
        <translation>Parking</translation>
    </message>
    <message>
        <source>모션감도</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>LCD 밝기</source>
        <translation>LCD brightness</translation>
    </message>
    <message>
        <source>화면보호기</source>
        <translation>Screen saver</translation>
    </message>
    <message>
        <source>화면보호기 전환</source>
        <translation>Saver delay</translation>
    </message>
    <message>
        <source>전방 LED</source>
        <translation>Front LED</translation>
    </message>
    <message>
        <source>후방 LED</source>
        <translation>Rear LED</translation>
    </message>
    <message>
        <source>스피커 음량</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>음성멘트</source>
        <translation>Voice guide</translation>
    </message>
    <message>
        <source>GPS 시간설정</source>
        <translation>GPS time</translation>
    </message>
    <message>
        <source>영상저장</source>
        <translation>Recordings</translation>
    </message>
    <message>
        <source>영상캡처</source>
        <translation>Captures</translation>
    </message>
    <message>
        <source>환경 설정</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>종료온도</source>
        <translation>Cut-off temperature</translation>
    </message>
    <message>
        <source>기본값</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>저장</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>폴더를 찾을 수 없습니다: %1
이전 폴더를 그대로 사용합니다: %2</source>
        <translation>The folder cannot be found: %1
The previous folder stays: %2</translation>
    </message>
    <message>
        <source>Failuer save Setting.</source>
        <translation>Failuer save Setting.</translation>
    </message>
</context>
<context>
    <name>zk::CSystemInfo</name>
    <message>
        <source>%1 정보</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>%1 %2<byte value="xd"/>
<byte value="xd"/>
버전 %3<byte value="xd"/>
<byte value="xd"/>
%4</source>
        <translation>%1 %2<byte value="xd"/>
<byte value="xd"/>
Version %3<byte value="xd"/>
<byte value="xd"/>
%4</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>zk::CZoomDlg</name>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
</context>
</TS>
