<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CZkViewerDlg</name>
    <message>
        <source>영상복구: %1</source>
        <translation>映像修復: %1</translation>
    </message>
    <message>
        <source>선택 영상을 저장하시겠습니까?</source>
        <translation>選択した映像を保存しますか？</translation>
    </message>
    <message>
        <source>전체 영상을 저장하려면 시간이 많이 걸립니다.<byte value="xd"/>
계속 진행하시겠습니까?</source>
        <translation>すべての映像の保存には時間がかかります。<byte value="xd"/>
続行しますか？</translation>
    </message>
    <message>
        <source>(경로 : %1/)</source>
        <translation>（保存先: %1/）</translation>
    </message>
    <message>
        <source>JPG Image(*.jpg)</source>
        <translation>JPG 画像(*.jpg)</translation>
    </message>
    <message>
        <source>영상을 %1/ 에 캡처하였습니다.</source>
        <translation>映像を %1/ にキャプチャしました。</translation>
    </message>
    <message>
        <source>Making the evidence package...</source>
        <translation>証拠パッケージを作成しています...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>The evidence package was saved in
%1</source>
        <translation>証拠パッケージを保存しました:
%1</translation>
    </message>
    <message>
        <source>The evidence package was canceled; nothing was kept.</source>
        <translation>証拠パッケージの作成を取り消しました。何も保存されていません。</translation>
    </message>
    <message>
        <source>The evidence package could not be made; nothing was kept.
%1</source>
        <translation>証拠パッケージを作成できませんでした。何も保存されていません。
%1</translation>
    </message>
    <message>
        <source>위도: %1</source>
        <translation>緯度: %1</translation>
    </message>
    <message>
        <source>경도: %1</source>
        <translation>経度: %1</translation>
    </message>
    <message>
        <source>선택된 drive가 제거되었습니다. drive를 다시 선택하여 주세요.</source>
        <translation>選択したドライブが取り外されました。ドライブを選択し直してください。</translation>
    </message>
    <message>
        <source>영상복구</source>
        <translation>映像修復</translation>
    </message>
    <message>
        <source>G-Sensor 그래프</source>
        <translation>Gセンサーグラフ</translation>
    </message>
    <message>
        <source>전  체</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>상  시</source>
        <translation>常時</translation>
    </message>
    <message>
        <source>이벤트</source>
        <translation>イベント</translation>
    </message>
    <message>
        <source>주  차</source>
        <translation>駐車</translation>
    </message>
    <message>
        <source>파일이름</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>날짜</source>
        <translation>日付</translation>
    </message>
    <message>
        <source>크기</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>영상변환</source>
        <translation>映像保存</translation>
    </message>
    <message>
        <source>개별 변환</source>
        <translation>選択した映像を保存</translation>
    </message>
    <message>
        <source>전체 변환</source>
        <translation>すべての映像を保存</translation>
    </message>
    <message>
        <source>Export evidence...</source>
        <translation>証拠をエクスポート...</translation>
    </message>
</context>
<context>
    <name>zk::CGSensorDlg</name>
    <message>
        <source>닫기</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>G-Sensor 그래프</source>
        <translation>Gセンサーグラフ</translation>
    </message>
    <message>
        <source>센서값</source>
        <translation>センサー値</translation>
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
        <translation>[エラー] ディスク情報の取得中にフォーマットを中止しました。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while deleting partition.</source>
        <translation>[エラー] パーティションの削除中にフォーマットを中止しました。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while creating FAT partition.</source>
        <translation>[エラー] FAT パーティションの作成中にフォーマットを中止しました。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while creating KVFS partition.</source>
        <translation>[エラー] KVFS パーティションの作成中にフォーマットを中止しました。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while formatting KVFS partition.</source>
        <translation>[エラー] KVFS パーティションのフォーマット中に中止しました。</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while making FAT file system.</source>
        <translation>[エラー] FAT ファイルシステムの作成中にフォーマットを中止しました。</translation>
    </message>
    <message>
        <source>Format Started.</source>
        <translation>フォーマットを開始しました。</translation>
    </message>
    <message>
        <source>Delete Partition OK.</source>
        <translation>パーティションを削除しました。</translation>
    </message>
    <message>
        <source>Create FAT Partition OK.</source>
        <translation>FAT パーティションを作成しました。</translation>
    </message>
    <message>
        <source>Create KVFS Partition OK.</source>
        <translation>KVFS パーティションを作成しました。</translation>
    </message>
    <message>
        <source>Format KVFS Partition OK.</source>
        <translation>KVFS パーティションをフォーマットしました。</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>フォーマット</translation>
    </message>
    <message>
        <source>Storage Info</source>
        <translation>ストレージ情報</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>再読み込み</translation>
    </message>
    <message>
        <source>Storage Capacity :</source>
        <translation>容量:</translation>
    </message>
    <message>
        <source>NO Selected Storage</source>
        <translation>ストレージが選択されていません</translation>
    </message>
    <message>
        <source>Partitions</source>
        <translation>パーティション</translation>
    </message>
    <message>
        <source>Using FAT File system</source>
        <translation>FAT ファイルシステム</translation>
    </message>
    <message>
        <source>Using KVFS File system</source>
        <translation>KVFS ファイルシステム</translation>
    </message>
    <message>
        <source>KVFS Directories</source>
        <translation>KVFS フォルダー</translation>
    </message>
    <message>
        <source>DIRECTORY NAME</source>
        <translation>フォルダー名</translation>
    </message>
    <message>
        <source>CAPACITY(%)</source>
        <translation>容量(%)</translation>
    </message>
    <message>
        <source>OK, You can format this drive.</source>
        <translation>OK: このドライブをフォーマットできます。</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>準備完了...</translation>
    </message>
    <message>
        <source>FORMAT</source>
        <translation>フォーマット</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Insert SD-CARD then reload...</source>
        <translation>SD カードを挿入して再読み込みしてください...</translation>
    </message>
    <message>
        <source>No Selected storage</source>
        <translation>ストレージが選択されていません</translation>
    </message>
    <message>
        <source>The card cannot be opened for writing.
Formatting a card needs administrator rights or the system&apos;s disk service (UDisks2), which asks for them.
%1</source>
        <translation>カードを書き込み用に開けません。
カードのフォーマットには管理者権限、またはそれを求めるシステムのディスクサービス (UDisks2) が必要です。
%1</translation>
    </message>
    <message>
        <source>%1 (%2 MB, %3 GB) storage selected</source>
        <translation>%1 (%2 MB, %3 GB) を選択しました</translation>
    </message>
    <message>
        <source>Capacity Exceeded(%1 %),  MUST BE 100% !!</source>
        <translation>容量超過 (%1 %): 合計は 100% にしてください</translation>
    </message>
    <message>
        <source>Capacity Lacked(%1 %),  MUST BE 100% !!</source>
        <translation>容量不足 (%1 %): 合計は 100% にしてください</translation>
    </message>
    <message>
        <source>Capacity Exceeded: the card is larger than 2 TB, the most the recorder can use.</source>
        <translation>容量超過: カードがレコーダーで使える上限の 2 TB を超えています。</translation>
    </message>
    <message>
        <source>All data will be erased. Do you want to continue?
%1</source>
        <translation>すべてのデータが消去されます。続行しますか？
%1</translation>
    </message>
    <message>
        <source>The card is in use (%1) and cannot be formatted. Close what uses it and try again.</source>
        <translation>カードは使用中 (%1) のためフォーマットできません。使用しているものを閉じてからやり直してください。</translation>
    </message>
    <message>
        <source>The card cannot be opened for writing.
%1</source>
        <translation>カードを書き込み用に開けません。
%1</translation>
    </message>
    <message>
        <source>Format Completed. Please reload drive list.</source>
        <translation>フォーマットが完了しました。ドライブ一覧を再読み込みしてください。</translation>
    </message>
    <message>
        <source>Format Completed.</source>
        <translation>フォーマットが完了しました。</translation>
    </message>
    <message>
        <source>NEW MEDIA or DRIVE detected.
Reload ?</source>
        <translation>新しいメディアまたはドライブが見つかりました。
再読み込みしますか？</translation>
    </message>
    <message>
        <source>Selected drive has been removed. Reload drive list in Format window.</source>
        <translation>選択したドライブが取り外されました。フォーマット画面でドライブ一覧を再読み込みしてください。</translation>
    </message>
</context>
<context>
    <name>zk::CQELMapView</name>
    <message>
        <source>offline: no map tiles (the map file cannot be read)</source>
        <translation>オフライン: 地図タイルなし (地図ファイルを読み込めません)</translation>
    </message>
    <message>
        <source>offline: cached map tiles</source>
        <translation>オフライン: キャッシュ済みの地図タイル</translation>
    </message>
</context>
<context>
    <name>zk::CRepairWindow</name>
    <message>
        <source>영상복구 - zkrepair</source>
        <translation>映像修復 - zkrepair</translation>
    </message>
    <message>
        <source>Choose a recording to repair</source>
        <translation>修復する映像を選択してください</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>開く...</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>修復</translation>
    </message>
    <message>
        <source>Camera %1 (%2): %3 whole pictures</source>
        <translation>カメラ %1 (%2): 完全なフレーム %3</translation>
    </message>
    <message>
        <source>Sound: %1 whole chunks</source>
        <translation>音声: 完全なブロック %1</translation>
    </message>
    <message>
        <source>Driving data: %1 records</source>
        <translation>走行データ: %1 件</translation>
    </message>
    <message>
        <source>Nothing is damaged.</source>
        <translation>損傷はありません。</translation>
    </message>
    <message>
        <source>Damaged:</source>
        <translation>損傷:</translation>
    </message>
    <message>
        <source>Nothing can be saved from this file.</source>
        <translation>このファイルから保存できるものはありません。</translation>
    </message>
    <message>
        <source>Recordings (*.avi *.AVI);;All files (*)</source>
        <translation>映像 (*.avi *.AVI);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Repairing into %1 ...</source>
        <translation>%1 に修復しています...</translation>
    </message>
    <message>
        <source>Repaired: %1</source>
        <translation>修復しました: %1</translation>
    </message>
    <message>
        <source>Cancelled; nothing was written.</source>
        <translation>取り消しました。何も書き込まれていません。</translation>
    </message>
    <message>
        <source>Not repaired: %1</source>
        <translation>修復できませんでした: %1</translation>
    </message>
</context>
<context>
    <name>zk::CSelectDriveDlg</name>
    <message>
        <source>닫기</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>드라이브 선택</source>
        <translation>ドライブの選択</translation>
    </message>
    <message>
        <source>Select a card or a folder</source>
        <translation>カードまたはフォルダーを選択してください</translation>
    </message>
</context>
<context>
    <name>zk::CSettingDlg</name>
    <message>
        <source>저장할 디렉토리를 선택하세요</source>
        <translation>保存先のフォルダーを選択してください</translation>
    </message>
    <message>
        <source>끄기</source>
        <translation>オフ</translation>
    </message>
    <message>
        <source>켜기</source>
        <translation>オン</translation>
    </message>
    <message>
        <source>1단계(둔감)</source>
        <translation>レベル1 (鈍感)</translation>
    </message>
    <message>
        <source>2단계</source>
        <translation>レベル2</translation>
    </message>
    <message>
        <source>3단계</source>
        <translation>レベル3</translation>
    </message>
    <message>
        <source>4단계</source>
        <translation>レベル4</translation>
    </message>
    <message>
        <source>5단계(보통)</source>
        <translation>レベル5 (標準)</translation>
    </message>
    <message>
        <source>6단계</source>
        <translation>レベル6</translation>
    </message>
    <message>
        <source>7단계</source>
        <translation>レベル7</translation>
    </message>
    <message>
        <source>8단계</source>
        <translation>レベル8</translation>
    </message>
    <message>
        <source>9단계</source>
        <translation>レベル9</translation>
    </message>
    <message>
        <source>10단계(민감)</source>
        <translation>レベル10 (敏感)</translation>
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
        <translation>動体+衝撃</translation>
    </message>
    <message>
        <source>충격</source>
        <translation>衝撃</translation>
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
        <translation>鈍感</translation>
    </message>
    <message>
        <source>보통</source>
        <translation>標準</translation>
    </message>
    <message>
        <source>민감</source>
        <translation>敏感</translation>
    </message>
    <message>
        <source>1단계(낮음)</source>
        <translation>レベル1 (低)</translation>
    </message>
    <message>
        <source>2단계(중간)</source>
        <translation>レベル2 (中)</translation>
    </message>
    <message>
        <source>3단계(높음)</source>
        <translation>レベル3 (高)</translation>
    </message>
    <message>
        <source>이미지</source>
        <translation>画像</translation>
    </message>
    <message>
        <source>시계</source>
        <translation>時計</translation>
    </message>
    <message>
        <source>화면 끄기</source>
        <translation>画面オフ</translation>
    </message>
    <message>
        <source>1분</source>
        <translation>1分</translation>
    </message>
    <message>
        <source>5분</source>
        <translation>5分</translation>
    </message>
    <message>
        <source>10분</source>
        <translation>10分</translation>
    </message>
    <message>
        <source>점멸</source>
        <translation>点滅</translation>
    </message>
    <message>
        <source>0단계(Mute)</source>
        <translation>レベル0 (ミュート)</translation>
    </message>
    <message>
        <source>1단계(작게)</source>
        <translation>レベル1 (小)</translation>
    </message>
    <message>
        <source>2단계(보통)</source>
        <translation>レベル2 (標準)</translation>
    </message>
    <message>
        <source>3단계(크게)</source>
        <translation>レベル3 (大)</translation>
    </message>
    <message>
        <source>녹화 설정</source>
        <translation>録画設定</translation>
    </message>
    <message>
        <source>충격감도 설정</source>
        <translation>衝撃感度設定</translation>
    </message>
    <message>
        <source>화면 설정</source>
        <translation>画面設定</translation>
    </message>
    <message>
        <source>시스템 설정</source>
        <translation>システム設定</translation>
    </message>
    <message>
        <source>경로 설정</source>
        <translation>保存先設定</translation>
    </message>
    <message>
        <source>녹화화질</source>
        <translation>録画画質</translation>
    </message>
    <message>
        <source>주차모드</source>
        <translation>駐車モード</translation>
    </message>
    <message>
        <source>자동종료</source>
        <translation>自動終了</translation>
    </message>
    <message>
        <source>종료전압</source>
        <translation>終了電圧</translation>
    </message>
    <message>
        <source>음성녹음</source>
        <translation>音声録音</translation>
    </message>
    <message>
        <source>주행감도</source>
        <translation>走行感度</translation>
    </message>
    <message>
        <source>주차감도</source>
        <translation>駐車感度</translation>
    </message>
    <message>
        <source>모션감도</source>
        <translation>動体感度</translation>
    </message>
    <message>
        <source>LCD 밝기</source>
        <translation>LCD 明るさ</translation>
    </message>
    <message>
        <source>화면보호기</source>
        <translation>セーバー</translation>
    </message>
    <message>
        <source>화면보호기 전환</source>
        <translation>セーバー開始</translation>
    </message>
    <message>
        <source>전방 LED</source>
        <translation>フロント LED</translation>
    </message>
    <message>
        <source>후방 LED</source>
        <translation>リア LED</translation>
    </message>
    <message>
        <source>스피커 음량</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>음성멘트</source>
        <translation>音声案内</translation>
    </message>
    <message>
        <source>GPS 시간설정</source>
        <translation>GPS 時刻設定</translation>
    </message>
    <message>
        <source>영상저장</source>
        <translation>映像保存</translation>
    </message>
    <message>
        <source>영상캡처</source>
        <translation>映像キャプチャ</translation>
    </message>
    <message>
        <source>환경 설정</source>
        <translation>環境設定</translation>
    </message>
    <message>
        <source>종료온도</source>
        <translation>終了温度</translation>
    </message>
    <message>
        <source>기본값</source>
        <translation>初期値</translation>
    </message>
    <message>
        <source>저장</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>폴더를 찾을 수 없습니다: %1
이전 폴더를 그대로 사용합니다: %2</source>
        <translation>フォルダーが見つかりません: %1
以前のフォルダーをそのまま使います: %2</translation>
    </message>
    <message>
        <source>Failuer save Setting.</source>
        <translation>設定を保存できませんでした。</translation>
    </message>
</context>
<context>
    <name>zk::CSystemInfo</name>
    <message>
        <source>%1 정보</source>
        <translation>%1 について</translation>
    </message>
    <message>
        <source>%1 %2<byte value="xd"/>
<byte value="xd"/>
버전 %3<byte value="xd"/>
<byte value="xd"/>
%4</source>
        <translation>%1 %2<byte value="xd"/>
<byte value="xd"/>
バージョン %3<byte value="xd"/>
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
        <translation>ズーム</translation>
    </message>
</context>
</TS>
