<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>updatestation::MainWindow</name>
    <message>
        <source>%1 Update tool</source>
        <translation>%1 Aktualisierungsprogramm</translation>
    </message>
</context>
<context>
    <name>updatestation::HomeWidget</name>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Make sure that the printer is switched on before starting this wizard.</source>
        <translation>Vergewissern Sie sich, dass der Drucker eingeschaltet ist, bevor Sie diesen Assistenten starten.</translation>
    </message>
</context>
<context>
    <name>updatestation::UpdateWidget</name>
    <message>
        <source>Checking</source>
        <translation>Wird geprüft</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>Update verfügbar</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>Wird aktualisiert</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>Update fehlgeschlagen</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>A firmware download to the printer is under way. The window will close when it has ended, so that the printer is not left with an incomplete firmware.</source>
        <translation>Eine Firmware wird gerade auf den Drucker übertragen. Das Fenster wird geschlossen, sobald die Übertragung beendet ist, damit der Drucker nicht mit einer unvollständigen Firmware zurückbleibt.</translation>
    </message>
</context>
<context>
    <name>updatestation::InstallWidget</name>
    <message>
        <source>The installer could not be started.</source>
        <translation>Das Installationsprogramm konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Install procedure completion in progress.</source>
        <translation>Abschluss der Installation läuft.</translation>
    </message>
    <message>
        <source>Completing the %1 Setup Wizard</source>
        <translation>Fertigstellen des %1 Setup-Assistenten</translation>
    </message>
    <message>
        <source>Install procedure already in progress!</source>
        <translation>Installation läuft bereits!</translation>
    </message>
    <message>
        <source>The installation was not completed. You will need to restart your computer to complete that installation.</source>
        <translation>Die Installation wurde nicht abgeschlossen. Starten Sie den Computer neu, um sie abzuschließen.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>To complete the installation of %1, Setup must restart your computer. Would you like to restart now?</source>
        <translation>Um die Installation von %1 abzuschließen, muss der Computer neu gestartet werden. Jetzt neu starten?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Firmware updated on: %1</source>
        <translation>Firmware aktualisiert auf: %1</translation>
    </message>
    <message>
        <source>Firmware update failed on: %1</source>
        <translation>Firmware-Aktualisierung fehlgeschlagen auf: %1</translation>
    </message>
    <message>
        <source>The %1 software suite was installed.</source>
        <translation>Die %1-Softwaresuite wurde installiert.</translation>
    </message>
</context>
</TS>
