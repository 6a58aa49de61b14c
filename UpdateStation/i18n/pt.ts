<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT">
<context>
    <name>updatestation::MainWindow</name>
    <message>
        <source>%1 Update tool</source>
        <translation>Ferramenta de atualização do %1</translation>
    </message>
</context>
<context>
    <name>updatestation::HomeWidget</name>
    <message>
        <source>Next</source>
        <translation>Seguinte</translation>
    </message>
    <message>
        <source>Make sure that the printer is switched on before starting this wizard.</source>
        <translation>Certifique-se de que a impressora está ligada antes de iniciar este assistente.</translation>
    </message>
</context>
<context>
    <name>updatestation::UpdateWidget</name>
    <message>
        <source>Checking</source>
        <translation>A verificar</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>Atualizada</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>Atualização disponível</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>A atualizar</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>Falha na atualização</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Seguinte</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>A firmware download to the printer is under way. The window will close when it has ended, so that the printer is not left with an incomplete firmware.</source>
        <translation>Está em curso a transferência de um firmware para a impressora. A janela será fechada quando a transferência terminar, para que a impressora não fique com um firmware incompleto.</translation>
    </message>
</context>
<context>
    <name>updatestation::InstallWidget</name>
    <message>
        <source>The installer could not be started.</source>
        <translation>Não foi possível iniciar o instalador.</translation>
    </message>
    <message>
        <source>Install procedure completion in progress.</source>
        <translation>A concluir o procedimento de instalação.</translation>
    </message>
    <message>
        <source>Completing the %1 Setup Wizard</source>
        <translation>Conclusão do assistente de instalação do %1</translation>
    </message>
    <message>
        <source>Install procedure already in progress!</source>
        <translation>Já está em curso um procedimento de instalação!</translation>
    </message>
    <message>
        <source>The installation was not completed. You will need to restart your computer to complete that installation.</source>
        <translation>A instalação não foi concluída. Terá de reiniciar o computador para a concluir.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>To complete the installation of %1, Setup must restart your computer. Would you like to restart now?</source>
        <translation>Para concluir a instalação do %1, o programa de instalação tem de reiniciar o computador. Pretende reiniciar agora?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sim</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Não</translation>
    </message>
    <message>
        <source>Firmware updated on: %1</source>
        <translation>Firmware atualizado em: %1</translation>
    </message>
    <message>
        <source>Firmware update failed on: %1</source>
        <translation>Falha ao atualizar o firmware em: %1</translation>
    </message>
    <message>
        <source>The %1 software suite was installed.</source>
        <translation>O pacote de software %1 foi instalado.</translation>
    </message>
</context>
</TS>
