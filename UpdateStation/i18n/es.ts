<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>updatestation::MainWindow</name>
    <message>
        <source>%1 Update tool</source>
        <translation>Herramienta de actualización de %1</translation>
    </message>
</context>
<context>
    <name>updatestation::HomeWidget</name>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Make sure that the printer is switched on before starting this wizard.</source>
        <translation>Compruebe que la impresora está encendida antes de iniciar este asistente.</translation>
    </message>
</context>
<context>
    <name>updatestation::UpdateWidget</name>
    <message>
        <source>Checking</source>
        <translation>Comprobando</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Sin conexión</translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>Actualizada</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>Actualización disponible</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>Actualizando</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>Error de actualización</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>A firmware download to the printer is under way. The window will close when it has ended, so that the printer is not left with an incomplete firmware.</source>
        <translation>Se está descargando un firmware en la impresora. La ventana se cerrará cuando la descarga haya terminado, para que la impresora no quede con un firmware incompleto.</translation>
    </message>
</context>
<context>
    <name>updatestation::InstallWidget</name>
    <message>
        <source>The installer could not be started.</source>
        <translation>No se pudo iniciar el instalador.</translation>
    </message>
    <message>
        <source>Install procedure completion in progress.</source>
        <translation>Finalizando el procedimiento de instalación.</translation>
    </message>
    <message>
        <source>Completing the %1 Setup Wizard</source>
        <translation>Finalización del asistente de instalación de %1</translation>
    </message>
    <message>
        <source>Install procedure already in progress!</source>
        <translation>¡Ya hay un procedimiento de instalación en curso!</translation>
    </message>
    <message>
        <source>The installation was not completed. You will need to restart your computer to complete that installation.</source>
        <translation>La instalación no ha finalizado. Deberá reiniciar el equipo para completarla.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>To complete the installation of %1, Setup must restart your computer. Would you like to restart now?</source>
        <translation>Para completar la instalación de %1, el programa de instalación debe reiniciar el equipo. ¿Desea reiniciarlo ahora?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Firmware updated on: %1</source>
        <translation>Firmware actualizado en: %1</translation>
    </message>
    <message>
        <source>Firmware update failed on: %1</source>
        <translation>Error al actualizar el firmware en: %1</translation>
    </message>
    <message>
        <source>The %1 software suite was installed.</source>
        <translation>Se ha instalado el paquete de software de %1.</translation>
    </message>
</context>
</TS>
