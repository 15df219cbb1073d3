<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CZkViewerDlg</name>
    <message>
        <source>영상복구: %1</source>
        <translation>Восстановление записи: %1</translation>
    </message>
    <message>
        <source>선택 영상을 저장하시겠습니까?</source>
        <translation>Сохранить выбранную запись?</translation>
    </message>
    <message>
        <source>전체 영상을 저장하려면 시간이 많이 걸립니다.<byte value="xd"/>
계속 진행하시겠습니까?</source>
        <translation>Сохранение всех записей займёт много времени.<byte value="xd"/>
Продолжить?</translation>
    </message>
    <message>
        <source>(경로 : %1/)</source>
        <translation>(папка: %1/)</translation>
    </message>
    <message>
        <source>JPG Image(*.jpg)</source>
        <translation>Изображение JPG(*.jpg)</translation>
    </message>
    <message>
        <source>영상을 %1/ 에 캡처하였습니다.</source>
        <translation>Кадры сохранены в %1/.</translation>
    </message>
    <message>
        <source>Making the evidence package...</source>
        <translation>Создание пакета доказательств...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>The evidence package was saved in
%1</source>
        <translation>Пакет доказательств сохранён в
%1</translation>
    </message>
    <message>
        <source>The evidence package was canceled; nothing was kept.</source>
        <translation>Создание пакета отменено; ничего не сохранено.</translation>
    </message>
    <message>
        <source>The evidence package could not be made; nothing was kept.
%1</source>
        <translation>Не удалось создать пакет доказательств; ничего не сохранено.
%1</translation>
    </message>
    <message>
        <source>위도: %1</source>
        <translation>Шир.: %1</translation>
    </message>
    <message>
        <source>경도: %1</source>
        <translation>Долг.: %1</translation>
    </message>
    <message>
        <source>선택된 drive가 제거되었습니다. drive를 다시 선택하여 주세요.</source>
        <translation>Выбранный диск извлечён. Выберите диск снова.</translation>
    </message>
    <message>
        <source>영상복구</source>
        <translation>Восстановить запись</translation>
    </message>
    <message>
        <source>G-Sensor 그래프</source>
        <translation>График G-датчика</translation>
    </message>
    <message>
        <source>전  체</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>상  시</source>
        <translation>Обычные</translation>
    </message>
    <message>
        <source>이벤트</source>
        <translation>События</translation>
    </message>
    <message>
        <source>주  차</source>
        <translation>Парковка</translation>
    </message>
    <message>
        <source>파일이름</source>
        <translation>Имя файла</translation>
    </message>
    <message>
        <source>날짜</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>크기</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>영상변환</source>
        <translation>Сохранение</translation>
    </message>
    <message>
        <source>개별 변환</source>
        <translation>Сохранить выбранную</translation>
    </message>
    <message>
        <source>전체 변환</source>
        <translation>Сохранить все</translation>
    </message>
    <message>
        <source>Export evidence...</source>
        <translation>Экспорт доказательств...</translation>
    </message>
</context>
<context>
    <name>zk::CGSensorDlg</name>
    <message>
        <source>닫기</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>G-Sensor 그래프</source>
        <translation>График G-датчика</translation>
    </message>
    <message>
        <source>센서값</source>
        <translation>Датчик</translation>
    </message>
    <message>
        <source>시간</source>
        <translation>Время</translation>
    </message>
</context>
<context>
    <name>zk::CKVFSFormatterDlg</name>
    <message>
        <source>[ERROR] Format canceled while finding disk information.</source>
        <translation>[ОШИБКА] Форматирование прервано при чтении сведений о диске.</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while deleting partition.</source>
        <translation>[ОШИБКА] Форматирование прервано при удалении раздела.</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while creating FAT partition.</source>
        <translation>[ОШИБКА] Форматирование прервано при создании раздела FAT.</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while creating KVFS partition.</source>
        <translation>[ОШИБКА] Форматирование прервано при создании раздела KVFS.</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while formatting KVFS partition.</source>
        <translation>[ОШИБКА] Форматирование прервано при форматировании раздела KVFS.</translation>
    </message>
    <message>
        <source>[ERROR] Format canceled while making FAT file system.</source>
        <translation>[ОШИБКА] Форматирование прервано при создании файловой системы FAT.</translation>
    </message>
    <message>
        <source>Format Started.</source>
        <translation>Форматирование начато.</translation>
    </message>
    <message>
        <source>Delete Partition OK.</source>
        <translation>Разделы удалены.</translation>
    </message>
    <message>
        <source>Create FAT Partition OK.</source>
        <translation>Раздел FAT создан.</translation>
    </message>
    <message>
        <source>Create KVFS Partition OK.</source>
        <translation>Раздел KVFS создан.</translation>
    </message>
    <message>
        <source>Format KVFS Partition OK.</source>
        <translation>Раздел KVFS отформатирован.</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Форматирование</translation>
    </message>
    <message>
        <source>Storage Info</source>
        <translation>Носитель</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Storage Capacity :</source>
        <translation>Ёмкость:</translation>
    </message>
    <message>
        <source>NO Selected Storage</source>
        <translation>Носитель не выбран</translation>
    </message>
    <message>
        <source>Partitions</source>
        <translation>Разделы</translation>
    </message>
    <message>
        <source>Using FAT File system</source>
        <translation>Файловая система FAT</translation>
    </message>
    <message>
        <source>Using KVFS File system</source>
        <translation>Файловая система KVFS</translation>
    </message>
    <message>
        <source>KVFS Directories</source>
        <translation>Папки KVFS</translation>
    </message>
    <message>
        <source>DIRECTORY NAME</source>
        <translation>ИМЯ ПАПКИ</translation>
    </message>
    <message>
        <source>CAPACITY(%)</source>
        <translation>ОБЪЁМ (%)</translation>
    </message>
    <message>
        <source>OK, You can format this drive.</source>
        <translation>Этот диск можно форматировать.</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>Готово...</translation>
    </message>
    <message>
        <source>FORMAT</source>
        <translation>ФОРМАТ</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>ЗАКРЫТЬ</translation>
    </message>
    <message>
        <source>Insert SD-CARD then reload...</source>
        <translation>Вставьте SD-карту и обновите...</translation>
    </message>
    <message>
        <source>No Selected storage</source>
        <translation>Носитель не выбран</translation>
    </message>
    <message>
        <source>The card cannot be opened for writing.
Formatting a card needs administrator rights or the system&apos;s disk service (UDisks2), which asks for them.
%1</source>
        <translation>Не удаётся открыть карту для записи.
Для форматирования нужны права администратора или системная служба дисков (UDisks2), которая их запросит.
%1</translation>
    </message>
    <message>
        <source>%1 (%2 MB, %3 GB) storage selected</source>
        <translation>Выбран носитель %1 (%2 МБ, %3 ГБ)</translation>
    </message>
    <message>
        <source>Capacity Exceeded(%1 %),  MUST BE 100% !!</source>
        <translation>Превышение объёма (%1 %), должно быть 100 %!</translation>
    </message>
    <message>
        <source>Capacity Lacked(%1 %),  MUST BE 100% !!</source>
        <translation>Недостаток объёма (%1 %), должно быть 100 %!</translation>
    </message>
    <message>
        <source>Capacity Exceeded: the card is larger than 2 TB, the most the recorder can use.</source>
        <translation>Превышение объёма: карта больше 2 ТБ — предела видеорегистратора.</translation>
    </message>
    <message>
        <source>All data will be erased. Do you want to continue?
%1</source>
        <translation>Все данные будут удалены. Продолжить?
%1</translation>
    </message>
    <message>
        <source>The card is in use (%1) and cannot be formatted. Close what uses it and try again.</source>
        <translation>Карта используется (%1) и не может быть отформатирована. Закройте то, что её использует, и повторите.</translation>
    </message>
    <message>
        <source>The card cannot be opened for writing.
%1</source>
        <translation>Не удаётся открыть карту для записи.
%1</translation>
    </message>
    <message>
        <source>Format Completed. Please reload drive list.</source>
        <translation>Форматирование завершено. Обновите список дисков.</translation>
    </message>
    <message>
        <source>Format Completed.</source>
        <translation>Форматирование завершено.</translation>
    </message>
    <message>
        <source>NEW MEDIA or DRIVE detected.
Reload ?</source>
        <translation>Обнаружен новый носитель или диск.
Обновить?</translation>
    </message>
    <message>
        <source>Selected drive has been removed. Reload drive list in Format window.</source>
        <translation>Выбранный диск извлечён. Обновите список дисков в окне форматирования.</translation>
    </message>
</context>
<context>
    <name>zk::CQELMapView</name>
    <message>
        <source>offline: no map tiles (the map file cannot be read)</source>
        <translation>нет сети: нет фрагментов карты (файл карты не читается)</translation>
    </message>
    <message>
        <source>offline: cached map tiles</source>
        <translation>нет сети: сохранённые фрагменты карты</translation>
    </message>
</context>
<context>
    <name>zk::CRepairWindow</name>
    <message>
        <source>영상복구 - zkrepair</source>
        <translation>Восстановление записи - zkrepair</translation>
    </message>
    <message>
        <source>Choose a recording to repair</source>
        <translation>Выберите запись для восстановления</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>Открыть...</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>Восстановить</translation>
    </message>
    <message>
        <source>Camera %1 (%2): %3 whole pictures</source>
        <translation>Камера %1 (%2): целых кадров: %3</translation>
    </message>
    <message>
        <source>Sound: %1 whole chunks</source>
        <translation>Звук: целых блоков: %1</translation>
    </message>
    <message>
        <source>Driving data: %1 records</source>
        <translation>Данные поездки: записей: %1</translation>
    </message>
    <message>
        <source>Nothing is damaged.</source>
        <translation>Повреждений нет.</translation>
    </message>
    <message>
        <source>Damaged:</source>
        <translation>Повреждения:</translation>
    </message>
    <message>
        <source>Nothing can be saved from this file.</source>
        <translation>Из этого файла ничего нельзя сохранить.</translation>
    </message>
    <message>
        <source>Recordings (*.avi *.AVI);;All files (*)</source>
        <translation>Записи (*.avi *.AVI);;Все файлы (*)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Repairing into %1 ...</source>
        <translation>Восстановление в %1 ...</translation>
    </message>
    <message>
        <source>Repaired: %1</source>
        <translation>Восстановлено: %1</translation>
    </message>
    <message>
        <source>Cancelled; nothing was written.</source>
        <translation>Отменено; ничего не записано.</translation>
    </message>
    <message>
        <source>Not repaired: %1</source>
        <translation>Не восстановлено: %1</translation>
    </message>
</context>
<context>
    <name>zk::CSelectDriveDlg</name>
    <message>
        <source>닫기</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>드라이브 선택</source>
        <translation>Выбор диска</translation>
    </message>
    <message>
        <source>Select a card or a folder</source>
        <translation>Выберите карту или папку</translation>
    </message>
</context>
<context>
    <name>zk::CSettingDlg</name>
    <message>
        <source>저장할 디렉토리를 선택하세요</source>
        <translation>Выберите папку для сохранения</translation>
    </message>
    <message>
        <source>끄기</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>켜기</source>
        <translation>Вкл.</translation>
    </message>
    <message>
        <source>1단계(둔감)</source>
        <translation>1 — низкая</translation>
    </message>
    <message>
        <source>2단계</source>
        <translation>Уровень 2</translation>
    </message>
    <message>
        <source>3단계</source>
        <translation>Уровень 3</translation>
    </message>
    <message>
        <source>4단계</source>
        <translation>Уровень 4</translation>
    </message>
    <message>
        <source>5단계(보통)</source>
        <translation>5 — средняя</translation>
    </message>
    <message>
        <source>6단계</source>
        <translation>Уровень 6</translation>
    </message>
    <message>
        <source>7단계</source>
        <translation>Уровень 7</translation>
    </message>
    <message>
        <source>8단계</source>
        <translation>Уровень 8</translation>
    </message>
    <message>
        <source>9단계</source>
        <translation>Уровень 9</translation>
    </message>
    <message>
        <source>10단계(민감)</source>
        <translation>10 — высокая</translation>
    </message>
    <message>
        <source>낮음</source>
        <translation>Низкое</translation>
    </message>
    <message>
        <source>중간</source>
        <translation>Среднее</translation>
    </message>
    <message>
        <source>높음</source>
        <translation>Высокое</translation>
    </message>
    <message>
        <source>모션+충격</source>
        <translation>Движ. + удар</translation>
    </message>
    <message>
        <source>충격</source>
        <translation>Удар</translation>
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
        <translation>Низкая</translation>
    </message>
    <message>
        <source>보통</source>
        <translation>Средняя</translation>
    </message>
    <message>
        <source>민감</source>
        <translation>Высокая</translation>
    </message>
    <message>
        <source>1단계(낮음)</source>
        <translation>1 — низкая</translation>
    </message>
    <message>
        <source>2단계(중간)</source>
        <translation>2 — средняя</translation>
    </message>
    <message>
        <source>3단계(높음)</source>
        <translation>3 — высокая</translation>
    </message>
    <message>
        <source>이미지</source>
        <translation>Картинка</translation>
    </message>
    <message>
        <source>시계</source>
        <translation>Часы</translation>
    </message>
    <message>
        <source>화면 끄기</source>
        <translation>Экран выкл.</translation>
    </message>
    <message>
        <source>1분</source>
        <translation>1 мин</translation>
    </message>
    <message>
        <source>5분</source>
        <translation>5 мин</translation>
    </message>
    <message>
        <source>10분</source>
        <translation>10 мин</translation>
    </message>
    <message>
        <source>점멸</source>
        <translation>Мигание</translation>
    </message>
    <message>
        <source>0단계(Mute)</source>
        <translation>0 — без звука</translation>
    </message>
    <message>
        <source>1단계(작게)</source>
        <translation>1 — тихо</translation>
    </message>
    <message>
        <source>2단계(보통)</source>
        <translation>2 — средне</translation>
    </message>
    <message>
        <source>3단계(크게)</source>
        <translation>3 — громко</translation>
    </message>
    <message>
        <source>녹화 설정</source>
        <translation>Запись</translation>
    </message>
    <message>
        <source>충격감도 설정</source>
        <translation>Чувствительность</translation>
    </message>
    <message>
        <source>화면 설정</source>
        <translation>Экран</translation>
    </message>
    <message>
        <source>시스템 설정</source>
        <translation>Система</translation>
    </message>
    <message>
        <source>경로 설정</source>
        <translation>Папки</translation>
    </message>
    <message>
        <source>녹화화질</source>
        <translation>Качество</translation>
    </message>
    <message>
        <source>주차모드</source>
        <translation>Парковка</translation>
    </message>
    <message>
        <source>자동종료</source>
        <translation>Автовыкл.</translation>
    </message>
    <message>
        <source>종료전압</source>
        <translation>Напряжение</translation>
    </message>
    <message>
        <source>음성녹음</source>
        <translation>Звук</translation>
    </message>
    <message>
        <source>주행감도</source>
        <translation>В движении</translation>
    </message>
    <message>
        <source>주차감도</source>
        <translation>На парковке</translation>
    </message>
    <message>
        <source>모션감도</source>
        <translation>Движение</translation>
    </message>
    <message>
        <source>LCD 밝기</source>
        <translation>Яркость ЖК</translation>
    </message>
    <message>
        <source>화면보호기</source>
        <translation>Заставка</translation>
    </message>
    <message>
        <source>화면보호기 전환</source>
        <translation>Заставка через</translation>
    </message>
    <message>
        <source>전방 LED</source>
        <translation>Передний LED</translation>
    </message>
    <message>
        <source>후방 LED</source>
        <translation>Задний LED</translation>
    </message>
    <message>
        <source>스피커 음량</source>
        <translation>Громкость</translation>
    </message>
    <message>
        <source>음성멘트</source>
        <translation>Подсказки</translation>
    </message>
    <message>
        <source>GPS 시간설정</source>
        <translation>Время GPS</translation>
    </message>
    <message>
        <source>영상저장</source>
        <translation>Записи</translation>
    </message>
    <message>
        <source>영상캡처</source>
        <translation>Снимки</translation>
    </message>
    <message>
        <source>환경 설정</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>종료온도</source>
        <translation>Температура</translation>
    </message>
    <message>
        <source>기본값</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>저장</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>폴더를 찾을 수 없습니다: %1
이전 폴더를 그대로 사용합니다: %2</source>
        <translation>Папка не найдена: %1
Остаётся прежняя папка: %2</translation>
    </message>
    <message>
        <source>Failuer save Setting.</source>
        <translation>Не удалось сохранить настройки.</translation>
    </message>
</context>
<context>
    <name>zk::CSystemInfo</name>
    <message>
        <source>%1 정보</source>
        <translation>О программе %1</translation>
    </message>
    <message>
        <source>%1 %2<byte value="xd"/>
<byte value="xd"/>
버전 %3<byte value="xd"/>
<byte value="xd"/>
%4</source>
        <translation>%1 %2<byte value="xd"/>
<byte value="xd"/>
Версия %3<byte value="xd"/>
<byte value="xd"/>
%4</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>zk::CZoomDlg</name>
    <message>
        <source>Zoom</source>
        <translation>Увеличение</translation>
    </message>
</context>
</TS>
