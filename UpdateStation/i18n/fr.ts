<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>updatestation::MainWindow</name>
    <message>
        <source>%1 Update tool</source>
        <translation>Outil de mise à jour %1</translation>
    </message>
</context>
<context>
    <name>updatestation::HomeWidget</name>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Make sure that the printer is switched on before starting this wizard.</source>
        <translation>Assurez-vous que l'imprimante est allumée avant de lancer cet assistant.</translation>
    </message>
</context>
<context>
    <name>updatestation::UpdateWidget</name>
    <message>
        <source>Checking</source>
        <translation>Vérification</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Hors ligne</translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>À jour</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>Mise à jour disponible</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>Mise à jour en cours</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>Échec de la mise à jour</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>A firmware download to the printer is under way. The window will close when it has ended, so that the printer is not left with an incomplete firmware.</source>
        <translation>Un téléchargement de micrologiciel vers l'imprimante est en cours. La fenêtre se fermera lorsqu'il sera terminé, afin que l'imprimante ne reste pas avec un micrologiciel incomplet.</translation>
    </message>
</context>
<context>
    <name>updatestation::InstallWidget</name>
    <message>
        <source>The installer could not be started.</source>
        <translation>Le programme d'installation n'a pas pu être lancé.</translation>
    </message>
    <message>
        <source>Install procedure completion in progress.</source>
        <translation>Fin de la procédure d'installation en cours.</translation>
    </message>
    <message>
        <source>Completing the %1 Setup Wizard</source>
        <translation>Fin de l'assistant d'installation %1</translation>
    </message>
    <message>
        <source>Install procedure already in progress!</source>
        <translation>Procédure d'installation déjà en cours !</translation>
    </message>
    <message>
        <source>The installation was not completed. You will need to restart your computer to complete that installation.</source>
        <translation>L'installation n'est pas terminée. Vous devrez redémarrer votre ordinateur pour la terminer.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>To complete the installation of %1, Setup must restart your computer. Would you like to restart now?</source>
        <translation>Pour terminer l'installation de %1, le programme d'installation doit redémarrer votre ordinateur. Voulez-vous redémarrer maintenant ?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Firmware updated on: %1</source>
        <translation>Micrologiciel mis à jour sur : %1</translation>
    </message>
    <message>
        <source>Firmware update failed on: %1</source>
        <translation>Échec de la mise à jour du micrologiciel sur : %1</translation>
    </message>
    <message>
        <source>The %1 software suite was installed.</source>
        <translation>La suite logicielle %1 a été installée.</translation>
    </message>
</context>
</TS>
