<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>updatestation::MainWindow</name>
    <message>
        <source>%1 Update tool</source>
        <translation>%1 更新ツール</translation>
    </message>
</context>
<context>
    <name>updatestation::HomeWidget</name>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Make sure that the printer is switched on before starting this wizard.</source>
        <translation>このウィザードを開始する前に、プリンタの電源が入っていることを確認してください。</translation>
    </message>
</context>
<context>
    <name>updatestation::UpdateWidget</name>
    <message>
        <source>Checking</source>
        <translation>確認中</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>オフライン</translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>最新</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>更新があります</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>更新中</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>更新に失敗しました</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>A firmware download to the printer is under way. The window will close when it has ended, so that the printer is not left with an incomplete firmware.</source>
        <translation>プリンターへのファームウェアのダウンロード中です。プリンターのファームウェアが不完全なままにならないよう、ダウンロードが終わってからウィンドウが閉じます。</translation>
    </message>
</context>
<context>
    <name>updatestation::InstallWidget</name>
    <message>
        <source>The installer could not be started.</source>
        <translation>インストーラーを起動できませんでした。</translation>
    </message>
    <message>
        <source>Install procedure completion in progress.</source>
        <translation>インストール手順を完了しています。</translation>
    </message>
    <message>
        <source>Completing the %1 Setup Wizard</source>
        <translation>%1 セットアップ ウィザードの完了</translation>
    </message>
    <message>
        <source>Install procedure already in progress!</source>
        <translation>インストール手順はすでに実行中です。</translation>
    </message>
    <message>
        <source>The installation was not completed. You will need to restart your computer to complete that installation.</source>
        <translation>インストールは完了していません。インストールを完了するには、コンピュータを再起動する必要があります。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>To complete the installation of %1, Setup must restart your computer. Would you like to restart now?</source>
        <translation>%1 のインストールを完了するには、セットアップでコンピュータを再起動する必要があります。今すぐ再起動しますか?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
    <message>
        <source>Firmware updated on: %1</source>
        <translation>ファームウェアを更新したプリンター: %1</translation>
    </message>
    <message>
        <source>Firmware update failed on: %1</source>
        <translation>ファームウェアの更新に失敗したプリンター: %1</translation>
    </message>
    <message>
        <source>The %1 software suite was installed.</source>
        <translation>%1 ソフトウェア スイートをインストールしました。</translation>
    </message>
</context>
</TS>
