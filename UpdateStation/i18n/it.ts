<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>updatestation::MainWindow</name>
    <message>
        <source>%1 Update tool</source>
        <translation>Strumento di aggiornamento di %1</translation>
    </message>
</context>
<context>
    <name>updatestation::HomeWidget</name>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Make sure that the printer is switched on before starting this wizard.</source>
        <translation>Verificare che la stampante sia accesa prima di avviare questa procedura guidata.</translation>
    </message>
</context>
<context>
    <name>updatestation::UpdateWidget</name>
    <message>
        <source>Checking</source>
        <translation>Verifica in corso</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Non in linea</translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>Aggiornata</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>Aggiornamento disponibile</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>Aggiornamento in corso</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>Aggiornamento non riuscito</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>A firmware download to the printer is under way. The window will close when it has ended, so that the printer is not left with an incomplete firmware.</source>
        <translation>È in corso il trasferimento di un firmware nella stampante. La finestra si chiuderà al termine del trasferimento, affinché la stampante non rimanga con un firmware incompleto.</translation>
    </message>
</context>
<context>
    <name>updatestation::InstallWidget</name>
    <message>
        <source>The installer could not be started.</source>
        <translation>Impossibile avviare il programma di installazione.</translation>
    </message>
    <message>
        <source>Install procedure completion in progress.</source>
        <translation>Completamento della procedura di installazione in corso.</translation>
    </message>
    <message>
        <source>Completing the %1 Setup Wizard</source>
        <translation>Completamento dell'installazione guidata di %1</translation>
    </message>
    <message>
        <source>Install procedure already in progress!</source>
        <translation>Una procedura di installazione è già in corso!</translation>
    </message>
    <message>
        <source>The installation was not completed. You will need to restart your computer to complete that installation.</source>
        <translation>L'installazione non è stata completata. Per completarla è necessario riavviare il computer.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>To complete the installation of %1, Setup must restart your computer. Would you like to restart now?</source>
        <translation>Per completare l'installazione di %1, il programma di installazione deve riavviare il computer. Riavviare ora?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sì</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Firmware updated on: %1</source>
        <translation>Firmware aggiornato su: %1</translation>
    </message>
    <message>
        <source>Firmware update failed on: %1</source>
        <translation>Aggiornamento del firmware non riuscito su: %1</translation>
    </message>
    <message>
        <source>The %1 software suite was installed.</source>
        <translation>La suite software %1 è stata installata.</translation>
    </message>
</context>
</TS>
