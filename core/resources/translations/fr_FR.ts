<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>QObject</name>
    <message>
        <source>Kelvra: Incompatible profile version</source>
        <translation>Kelvra : version de profil incompatible</translation>
    </message>
    <message>
        <source>Incompatible profile version has been detected. To avoid losing your profile data, they were backed up in following file:&lt;br/&gt;&lt;br/&gt;&lt;b&gt;%1&lt;br/&gt;&lt;/b&gt;</source>
        <translation>Une version de profil incompatible a été détectée. Pour éviter de perdre les données de votre profil, elles ont été sauvegardées dans le fichier suivant :&lt;br/&gt;&lt;br/&gt;&lt;b&gt;%1&lt;br/&gt;&lt;/b&gt;</translation>
    </message>
</context>
<context>
    <name>Kv::BrowserWindow</name>
    <message>
        <source>Kelvra</source>
        <translation>Kelvra</translation>
    </message>
    <message>
        <source> (Private Browsing)</source>
        <translation> (Navigation privée)</translation>
    </message>
</context>
<context>
    <name>Kv::TabWidget</name>
    <message>
        <source>New Tab</source>
        <translation>Nouvel onglet</translation>
    </message>
</context>
</TS>
