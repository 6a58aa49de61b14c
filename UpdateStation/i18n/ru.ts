<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>updatestation::MainWindow</name>
    <message>
        <source>%1 Update tool</source>
        <translation>Средство обновления %1</translation>
    </message>
</context>
<context>
    <name>updatestation::HomeWidget</name>
    <message>
        <source>Next</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Make sure that the printer is switched on before starting this wizard.</source>
        <translation>Перед запуском этого мастера убедитесь, что принтер включён.</translation>
    </message>
</context>
<context>
    <name>updatestation::UpdateWidget</name>
    <message>
        <source>Checking</source>
        <translation>Проверка</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Не в сети</translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>Обновлено</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>Доступно обновление</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>Обновление</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>Сбой обновления</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>A firmware download to the printer is under way. The window will close when it has ended, so that the printer is not left with an incomplete firmware.</source>
        <translation>Выполняется загрузка микропрограммы в принтер. Окно закроется после окончания загрузки, чтобы в принтере не осталась неполная микропрограмма.</translation>
    </message>
</context>
<context>
    <name>updatestation::InstallWidget</name>
    <message>
        <source>The installer could not be started.</source>
        <translation>Не удалось запустить программу установки.</translation>
    </message>
    <message>
        <source>Install procedure completion in progress.</source>
        <translation>Завершение процедуры установки.</translation>
    </message>
    <message>
        <source>Completing the %1 Setup Wizard</source>
        <translation>Завершение работы мастера установки %1</translation>
    </message>
    <message>
        <source>Install procedure already in progress!</source>
        <translation>Процедура установки уже выполняется!</translation>
    </message>
    <message>
        <source>The installation was not completed. You will need to restart your computer to complete that installation.</source>
        <translation>Установка не завершена. Чтобы завершить её, необходимо перезагрузить компьютер.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>To complete the installation of %1, Setup must restart your computer. Would you like to restart now?</source>
        <translation>Чтобы завершить установку %1, программе установки необходимо перезагрузить компьютер. Перезагрузить сейчас?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Firmware updated on: %1</source>
        <translation>Микропрограмма обновлена на: %1</translation>
    </message>
    <message>
        <source>Firmware update failed on: %1</source>
        <translation>Не удалось обновить микропрограмму на: %1</translation>
    </message>
    <message>
        <source>The %1 software suite was installed.</source>
        <translation>Пакет программ %1 установлен.</translation>
    </message>
</context>
</TS>
