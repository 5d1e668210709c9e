<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QObject</name>
    <message>
        <source>Kelvra: Incompatible profile version</source>
        <translation>Kelvra: Inkompatible Profilversion</translation>
    </message>
    <message>
        <source>Incompatible profile version has been detected. To avoid losing your profile data, they were backed up in following file:&lt;br/&gt;&lt;br/&gt;&lt;b&gt;%1&lt;br/&gt;&lt;/b&gt;</source>
        <translation>Eine inkompatible Profilversion wurde erkannt. Damit Ihre Profildaten nicht verloren gehen, wurden sie in folgender Datei gesichert:&lt;br/&gt;&lt;br/&gt;&lt;b&gt;%1&lt;br/&gt;&lt;/b&gt;</translation>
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
        <translation> (Privater Modus)</translation>
    </message>
</context>
<context>
    <name>Kv::TabWidget</name>
    <message>
        <source>New Tab</source>
        <translation>Neuer Tab</translation>
    </message>
</context>
</TS>
