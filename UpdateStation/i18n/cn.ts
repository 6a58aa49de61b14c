<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>updatestation::MainWindow</name>
    <message>
        <source>%1 Update tool</source>
        <translation>%1 更新工具</translation>
    </message>
</context>
<context>
    <name>updatestation::HomeWidget</name>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Make sure that the printer is switched on before starting this wizard.</source>
        <translation>启动此向导前，请确认打印机已打开。</translation>
    </message>
</context>
<context>
    <name>updatestation::UpdateWidget</name>
    <message>
        <source>Checking</source>
        <translation>正在检查</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>已是最新</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>有可用更新</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>正在更新</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>更新失败</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>A firmware download to the printer is under way. The window will close when it has ended, so that the printer is not left with an incomplete firmware.</source>
        <translation>正在向打印机下载固件。下载结束后窗口才会关闭，以免打印机中留下不完整的固件。</translation>
    </message>
</context>
<context>
    <name>updatestation::InstallWidget</name>
    <message>
        <source>The installer could not be started.</source>
        <translation>无法启动安装程序。</translation>
    </message>
    <message>
        <source>Install procedure completion in progress.</source>
        <translation>正在完成安装过程。</translation>
    </message>
    <message>
        <source>Completing the %1 Setup Wizard</source>
        <translation>正在完成 %1 安装向导</translation>
    </message>
    <message>
        <source>Install procedure already in progress!</source>
        <translation>安装过程已在进行中！</translation>
    </message>
    <message>
        <source>The installation was not completed. You will need to restart your computer to complete that installation.</source>
        <translation>安装未完成。您需要重新启动计算机才能完成该安装。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>To complete the installation of %1, Setup must restart your computer. Would you like to restart now?</source>
        <translation>要完成 %1 的安装，安装程序必须重新启动计算机。是否立即重新启动？</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Firmware updated on: %1</source>
        <translation>已更新固件的打印机：%1</translation>
    </message>
    <message>
        <source>Firmware update failed on: %1</source>
        <translation>固件更新失败的打印机：%1</translation>
    </message>
    <message>
        <source>The %1 software suite was installed.</source>
        <translation>%1 软件套件已安装。</translation>
    </message>
</context>
</TS>
