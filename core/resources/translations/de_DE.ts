<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Kv::ADB::CustomList</name>
    <message>
        <source>Custom Rules</source>
        <translation>Eigene Regeln</translation>
    </message>
</context>
<context>
    <name>Kv::ADB::Manager</name>
    <message>
        <source>EasyList</source>
        <translation>EasyList</translation>
    </message>
    <message>
        <source>AdBlock Subscription</source>
        <translation>AdBlock-Abonnement</translation>
    </message>
    <message>
        <source>Do you want to add &lt;b&gt;%1&lt;/b&gt; subscription?</source>
        <translation>Möchten Sie das Abonnement &lt;b&gt;%1&lt;/b&gt; hinzufügen?</translation>
    </message>
</context>
<context>
    <name>Kv::ADB::Subscription</name>
    <message>
        <source>Cannot load subscription!</source>
        <translation>Das Abonnement kann nicht geladen werden!</translation>
    </message>
</context>
<context>
    <name>Kv::ADB::SubscriptionDialog</name>
    <message>
        <source>Add Subscription</source>
        <translation>Abonnement hinzufügen</translation>
    </message>
    <message>
        <source>Other...</source>
        <translation>Andere...</translation>
    </message>
    <message>
        <source>Add new subscription to AdBlock:</source>
        <translation>Neues AdBlock-Abonnement hinzufügen:</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse:</translation>
    </message>
</context>
<context>
    <name>Kv::ADB::TreeWidget</name>
    <message>
        <source>Add Custom Rule</source>
        <translation>Eigene Regel hinzufügen</translation>
    </message>
    <message>
        <source>Please write your rule here:</source>
        <translation>Bitte schreiben Sie Ihre Regel hier:</translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation>Regel hinzufügen</translation>
    </message>
    <message>
        <source>Remove Rule</source>
        <translation>Regel entfernen</translation>
    </message>
    <message>
        <source>%1 (recently updated</source>
        <translation>%1 (kürzlich aktualisiert</translation>
    </message>
    <message>
        <source>%1 (Error: %2)</source>
        <translation>%1 (Fehler: %2)</translation>
    </message>
</context>
<context>
    <name>Kv::AboutDialog</name>
    <message>
        <source>About Kelvra</source>
        <translation>Über Kelvra</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Kelvra %1 (Qt %2)&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Kelvra is a web browser built around tab spaces: every window holds a grid of independent tab areas, each with its own tabs, home page, side bar and closed tabs, so that several tasks live side by side.&lt;/p&gt;&lt;p&gt;Made by the Kelvra developers and contributors, on the Qt toolkit and its web engine.&lt;/p&gt;&lt;p&gt;Contact: through the project&apos;s chat server (main menu, Discord Server).&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Kelvra %1 (Qt %2)&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Kelvra ist ein Webbrowser, der um Tab-Bereiche herum gebaut ist: Jedes Fenster enthält ein Raster unabhängiger Tab-Bereiche, jeder mit eigenen Tabs, eigener Startseite, Seitenleiste und geschlossenen Tabs, sodass mehrere Aufgaben nebeneinander leben.&lt;/p&gt;&lt;p&gt;Entwickelt von den Kelvra-Entwicklern und -Mitwirkenden, mit dem Qt-Toolkit und seiner Web-Engine.&lt;/p&gt;&lt;p&gt;Kontakt: über den Chat-Server des Projekts (Hauptmenü, Discord-Server).&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Our partners</source>
        <translation>Unsere Partner</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>What&apos;s Kelvra</source>
        <translation>Was ist Kelvra</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>Kv::AdBlockPage</name>
    <message>
        <source>Enable AdBlock (Be aware, it is an experimental version!)</source>
        <translation>AdBlock aktivieren (Achtung, dies ist eine experimentelle Version!)</translation>
    </message>
    <message>
        <source>Use the limited EasyList (leave out third-party adverts)</source>
        <translation>Die eingeschränkte EasyList verwenden (Werbung von Drittanbietern auslassen)</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Suchen...</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>AdBlock</source>
        <translation>AdBlock</translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation>Regel hinzufügen</translation>
    </message>
    <message>
        <source>Remove Rule</source>
        <translation>Regel entfernen</translation>
    </message>
    <message>
        <source>Add Subscription</source>
        <translation>Abonnement hinzufügen</translation>
    </message>
    <message>
        <source>Remove Subscription</source>
        <translation>Abonnement entfernen</translation>
    </message>
    <message>
        <source>Update Subscription</source>
        <translation>Abonnement aktualisieren</translation>
    </message>
    <message>
        <source>Learn about writing rules...</source>
        <translation>Mehr über das Schreiben von Regeln...</translation>
    </message>
</context>
<context>
    <name>Kv::AddressBar</name>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>Enter a search or an address</source>
        <translation>Suchbegriff oder Adresse eingeben</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Show information about this page</source>
        <translation>Informationen über diese Seite anzeigen</translation>
    </message>
</context>
<context>
    <name>Kv::AddressBarCompleterDelegate</name>
    <message>
        <source>Visit</source>
        <translation>Besuchen</translation>
    </message>
    <message>
        <source>Search with your search engine</source>
        <translation>Mit Ihrer Suchmaschine suchen</translation>
    </message>
    <message>
        <source>Switch to tab</source>
        <translation>Zum Tab wechseln</translation>
    </message>
</context>
<context>
    <name>Kv::AesInterface</name>
    <message>
        <source>Warning!</source>
        <translation>Warnung!</translation>
    </message>
    <message>
        <source>Datas have been encrypted with a newer version of Kelvra. Please install the latest version!</source>
        <translation>Die Daten wurden mit einer neueren Version von Kelvra verschlüsselt. Bitte installieren Sie die neueste Version!</translation>
    </message>
</context>
<context>
    <name>Kv::AppearancePage</name>
    <message>
        <source>Themes</source>
        <translation>Themen</translation>
    </message>
    <message>
        <source>License</source>
        <translation>Lizenz</translation>
    </message>
    <message>
        <source>&lt;b&gt;Name: &lt;/b&gt;</source>
        <translation>&lt;b&gt;Name: &lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Author: &lt;/b&gt;</source>
        <translation>&lt;b&gt;Autor: &lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Description: &lt;/b&gt;</source>
        <translation>&lt;b&gt;Beschreibung: &lt;/b&gt;</translation>
    </message>
    <message>
        <source>Add a Theme</source>
        <translation>Thema hinzufügen</translation>
    </message>
    <message>
        <source>Open Gallery</source>
        <translation>Galerie öffnen</translation>
    </message>
    <message>
        <source>Theme colors (might not work on every themes)</source>
        <translation>Themenfarben (funktionieren vielleicht nicht mit jedem Thema)</translation>
    </message>
    <message>
        <source>Main Color</source>
        <translation>Hauptfarbe</translation>
    </message>
    <message>
        <source>Second Color</source>
        <translation>Zweitfarbe</translation>
    </message>
    <message>
        <source>Accent Color</source>
        <translation>Akzentfarbe</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>Textfarbe</translation>
    </message>
    <message>
        <source>Fully load theme (otherwise it will only load theme&apos;s icons)</source>
        <translation>Thema vollständig laden (sonst werden nur die Symbole des Themas geladen)</translation>
    </message>
    <message>
        <source>Use real toolbar instead of floating button</source>
        <translation>Echte Werkzeugleiste statt schwebender Schaltfläche verwenden</translation>
    </message>
    <message>
        <source>Hide bookmarks and history action in the navigation tool bar by default</source>
        <translation>Lesezeichen- und Verlaufsaktion in der Navigationsleiste standardmäßig ausblenden</translation>
    </message>
    <message>
        <source>Floating button automatically move to focused tabs space</source>
        <translation>Schwebende Schaltfläche wandert automatisch in den fokussierten Tab-Bereich</translation>
    </message>
    <message>
        <source>Visually show active tabs space with borders</source>
        <translation>Aktiven Tab-Bereich mit Rahmen hervorheben</translation>
    </message>
    <message>
        <source>Tabs spaces padding (in px)</source>
        <translation>Abstand der Tab-Bereiche (in px)</translation>
    </message>
    <message>
        <source>Repeate the background if the picture is too small</source>
        <translation>Hintergrund wiederholen, wenn das Bild zu klein ist</translation>
    </message>
    <message>
        <source>Background: </source>
        <translation>Hintergrund: </translation>
    </message>
    <message>
        <source>Background blur filter radius (in px)</source>
        <translation>Radius des Hintergrund-Weichzeichners (in px)</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>Tabs spaces padding (%1px)</source>
        <translation>Abstand der Tab-Bereiche (%1px)</translation>
    </message>
    <message>
        <source>Background blur filter radius (%1px)</source>
        <translation>Radius des Hintergrund-Weichzeichners (%1px)</translation>
    </message>
    <message>
        <source>Choose background</source>
        <translation>Hintergrund wählen</translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>The gallery is currently unavailable.</source>
        <translation>Die Galerie ist zurzeit nicht verfügbar.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Can&apos;t decompile theme... Be sure compiler is with Kelvra main exe, else move it manually or update/reinstall the browser.</source>
        <translation>Das Thema kann nicht entpackt werden... Stellen Sie sicher, dass der Compiler neben dem Kelvra-Programm liegt, verschieben Sie ihn sonst von Hand oder aktualisieren bzw. installieren Sie den Browser neu.</translation>
    </message>
    <message>
        <source>Open a theme</source>
        <translation>Thema öffnen</translation>
    </message>
    <message>
        <source>The file name of this theme package gives the theme no name.</source>
        <translation>Der Dateiname dieses Themenpakets gibt dem Thema keinen Namen.</translation>
    </message>
    <message>
        <source>Theme exist</source>
        <translation>Thema vorhanden</translation>
    </message>
    <message>
        <source>The theme already exist and is going to be update with the new version.</source>
        <translation>Das Thema ist bereits vorhanden und wird mit der neuen Version aktualisiert.</translation>
    </message>
    <message>
        <source>Select a color</source>
        <translation>Farbe wählen</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Be aware, if you only load theme&apos;s icons, floating button will disappear. You should disable floating button when you don&apos;t load full theme.</source>
        <translation>Achtung: Wenn Sie nur die Symbole des Themas laden, verschwindet die schwebende Schaltfläche. Schalten Sie die schwebende Schaltfläche ab, wenn Sie nicht das ganze Thema laden.</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg)</source>
        <translation>Bilder (*.png *.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>Themes (*.kvthm)</source>
        <translation>Themen (*.kvthm)</translation>
    </message>
    <message>
        <source>Theme successfully decompiled</source>
        <translation>Thema erfolgreich entpackt</translation>
    </message>
</context>
<context>
    <name>Kv::Application</name>
    <message>
        <source>Kelvra: Proxy cannot be used</source>
        <translation>Kelvra: Proxy kann nicht verwendet werden</translation>
    </message>
    <message>
        <source>The manual proxy in the settings (host &quot;%1&quot;, port %2) cannot be used. So that nothing goes out without it, Kelvra loads no page until it is corrected: choose a usable proxy or the system proxy configuration on the Proxy page of the preferences.</source>
        <translation>Der manuelle Proxy in den Einstellungen (Rechner „%1“, Port %2) kann nicht verwendet werden. Damit nichts ohne ihn hinausgeht, lädt Kelvra keine Seite, bis er korrigiert ist: Wählen Sie auf der Seite „Proxy“ der Einstellungen einen verwendbaren Proxy oder die Proxy-Konfiguration des Systems.</translation>
    </message>
    <message>
        <source>The manual proxy in the settings (type &quot;%1&quot;, host &quot;%2&quot;, port %3) cannot be used. So that nothing goes out without it, Kelvra loads no page until it is corrected: choose a usable proxy or the system proxy configuration on the Proxy page of the preferences.</source>
        <translation>Der manuelle Proxy in den Einstellungen (Typ „%1“, Rechner „%2“, Port %3) kann nicht verwendet werden. Damit nichts ohne ihn hinausgeht, lädt Kelvra keine Seite, bis er korrigiert ist: Wählen Sie auf der Seite „Proxy“ der Einstellungen einen verwendbaren Proxy oder die Proxy-Konfiguration des Systems.</translation>
    </message>
    <message>
        <source>The profile &quot;%1&quot; is already in use by another Kelvra process (%2). Close that process, or start with another profile (--profile NAME).</source>
        <translation>Das Profil &quot;%1&quot; wird bereits von einem anderen Kelvra-Prozess (%2) verwendet. Beenden Sie diesen Prozess oder starten Sie mit einem anderen Profil (--profile NAME).</translation>
    </message>
    <message>
        <source>Kelvra: Profile in use</source>
        <translation>Kelvra: Profil in Verwendung</translation>
    </message>
    <message>
        <source>Kelvra: Damaged settings</source>
        <translation>Kelvra: Beschädigte Einstellungen</translation>
    </message>
    <message>
        <source>Some lines of the settings file could not be read; the other settings are kept. The damaged file was kept as:
%1</source>
        <translation>Einige Zeilen der Einstellungsdatei konnten nicht gelesen werden; die übrigen Einstellungen bleiben erhalten. Die beschädigte Datei wurde aufbewahrt als:
%1</translation>
    </message>
    <message>
        <source>The settings file could not be read; the defaults are used. It was kept as:
%1</source>
        <translation>Die Einstellungsdatei konnte nicht gelesen werden; es gelten die Standardwerte. Sie wurde aufbewahrt als:
%1</translation>
    </message>
    <message>
        <source>Kelvra: Damaged session</source>
        <translation>Kelvra: Beschädigte Sitzung</translation>
    </message>
    <message>
        <source>The last session could not be read whole. What could be read was restored; the damaged file was kept as:
%1</source>
        <translation>Die letzte Sitzung konnte nicht vollständig gelesen werden. Was gelesen werden konnte, wurde wiederhergestellt; die beschädigte Datei wurde aufbewahrt als:
%1</translation>
    </message>
    <message>
        <source>Kelvra: Session not restored</source>
        <translation>Kelvra: Sitzung nicht wiederhergestellt</translation>
    </message>
    <message numerus="yes">
        <source>A session of %n tab(s) was not restored at an earlier start and was kept as:
%1
Open it now?</source>
        <translation>
            <numerusform>Eine Sitzung mit %n Tab wurde bei einem früheren Start nicht wiederhergestellt und aufbewahrt als:
%1
Jetzt öffnen?</numerusform>
            <numerusform>Eine Sitzung mit %n Tabs wurde bei einem früheren Start nicht wiederhergestellt und aufbewahrt als:
%1
Jetzt öffnen?</numerusform>
        </translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>Sitzung öffnen</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Nicht jetzt</translation>
    </message>
    <message>
        <source>the name is no plain folder name (it may not start with a dot, nor hold a slash, a backslash, a control character or a character the file system cannot keep)</source>
        <translation>der Name ist kein schlichter Ordnername (er darf nicht mit einem Punkt beginnen und weder einen Schrägstrich, einen umgekehrten Schrägstrich, ein Steuerzeichen noch ein Zeichen enthalten, das das Dateisystem nicht bewahren kann)</translation>
    </message>
    <message>
        <source>its folder cannot be made (%1)</source>
        <translation>sein Ordner kann nicht angelegt werden (%1)</translation>
    </message>
    <message>
        <source>The profile &quot;%1&quot; cannot be opened: %2.
%3
Start with another profile (--profile NAME).</source>
        <translation>Das Profil &quot;%1&quot; kann nicht geöffnet werden: %2.
%3
Starten Sie mit einem anderen Profil (--profile NAME).</translation>
    </message>
    <message>
        <source>Kelvra: Profile cannot be opened</source>
        <translation>Kelvra: Profil kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>no lock file can be made in its folder</source>
        <translation>in seinem Ordner kann keine Sperrdatei angelegt werden</translation>
    </message>
    <message>
        <source>Some lines of the settings file could not be read, and the lines that could were not written back (%1). This run goes by them; the file stays as it was until they can be.</source>
        <translation>Einige Zeilen der Einstellungsdatei konnten nicht gelesen werden, und die lesbaren Zeilen konnten nicht zurückgeschrieben werden (%1). Dieser Lauf richtet sich nach ihnen; die Datei bleibt, wie sie war, bis sie geschrieben werden können.</translation>
    </message>
    <message>
        <source>The settings file could not be read, nor replaced (%1); the defaults are used for this run.</source>
        <translation>Die Einstellungsdatei konnte weder gelesen noch ersetzt werden (%1); für diesen Lauf gelten die Standardwerte.</translation>
    </message>
    <message>
        <source>The settings file could not be read (%1), so the proxy it names is not known. So that nothing goes out without it, Kelvra loads no page until a proxy or the system proxy configuration is saved on the Proxy page of the preferences.</source>
        <translation>Die Einstellungsdatei konnte nicht gelesen werden (%1), daher ist der Proxy, den sie nennt, nicht bekannt. Damit nichts ohne ihn hinausgeht, lädt Kelvra keine Seite, bis auf der Seite „Proxy“ der Einstellungen ein Proxy oder die Proxy-Konfiguration des Systems gespeichert ist.</translation>
    </message>
    <message>
        <source>Lines of the proxy settings could not be read, or not as the Proxy page writes them, so the proxy (host &quot;%1&quot;, port %2, as far as they read) is not known for sure. So that nothing goes out without it, Kelvra loads no page until it is saved again: check it, or choose the system proxy configuration, on the Proxy page of the preferences.</source>
        <translation>Zeilen der Proxy-Einstellungen konnten nicht gelesen werden oder nicht so, wie die Seite „Proxy“ sie schreibt, daher ist der Proxy (Rechner „%1“, Port %2, soweit lesbar) nicht sicher bekannt. Damit nichts ohne ihn hinausgeht, lädt Kelvra keine Seite, bis er erneut gespeichert ist: Prüfen Sie ihn oder wählen Sie die Proxy-Konfiguration des Systems, auf der Seite „Proxy“ der Einstellungen.</translation>
    </message>
</context>
<context>
    <name>Kv::AskMasterPasswordDialog</name>
    <message>
        <source>Permission is required, please enter Master Password:</source>
        <translation>Berechtigung erforderlich, bitte Master-Passwort eingeben:</translation>
    </message>
    <message>
        <source>Entered password is wrong</source>
        <translation>Das eingegebene Passwort ist falsch</translation>
    </message>
</context>
<context>
    <name>Kv::AutoFill</name>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>You can&apos;t export password yet</source>
        <translation>Sie können Passwörter noch nicht exportieren</translation>
    </message>
    <message>
        <source>You can&apos;t import password yet</source>
        <translation>Sie können Passwörter noch nicht importieren</translation>
    </message>
    <message>
        <source>Database (encrypted)</source>
        <translation>Datenbank (verschlüsselt)</translation>
    </message>
    <message>
        <source>Database (plaintext)</source>
        <translation>Datenbank (Klartext)</translation>
    </message>
</context>
<context>
    <name>Kv::AutoFillIcon</name>
    <message>
        <source>Choose username to login</source>
        <translation>Benutzernamen für die Anmeldung wählen</translation>
    </message>
</context>
<context>
    <name>Kv::AutoFillManager</name>
    <message>
        <source>Passwords are stored in: </source>
        <translation>Passwörter werden gespeichert in: </translation>
    </message>
    <message>
        <source>Change backend</source>
        <translation>Speicher wechseln</translation>
    </message>
    <message>
        <source>Backend options</source>
        <translation>Speicheroptionen</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Passwords</source>
        <translation>Passwörter</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Remove all</source>
        <translation>Alle entfernen</translation>
    </message>
    <message>
        <source>Show Passwords</source>
        <translation>Passwörter anzeigen</translation>
    </message>
    <message>
        <source>Remove All</source>
        <translation>Alle entfernen</translation>
    </message>
    <message>
        <source>Exceptions</source>
        <translation>Ausnahmen</translation>
    </message>
    <message>
        <source>Change backend...</source>
        <translation>Speicher wechseln...</translation>
    </message>
    <message>
        <source>Change backend:</source>
        <translation>Speicher wechseln:</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all passwords on your computer?</source>
        <translation>Möchten Sie wirklich alle Passwörter auf Ihrem Computer löschen?</translation>
    </message>
    <message>
        <source>Edit password</source>
        <translation>Passwort bearbeiten</translation>
    </message>
    <message>
        <source>Change password:</source>
        <translation>Passwort ändern:</translation>
    </message>
    <message>
        <source>Are you sure that you want to show all passwords?</source>
        <translation>Möchten Sie wirklich alle Passwörter anzeigen?</translation>
    </message>
    <message>
        <source>Hide Passwords</source>
        <translation>Passwörter verbergen</translation>
    </message>
    <message>
        <source>Copy Username</source>
        <translation>Benutzernamen kopieren</translation>
    </message>
    <message>
        <source>Copy Password</source>
        <translation>Passwort kopieren</translation>
    </message>
    <message>
        <source>Edit Password</source>
        <translation>Passwort bearbeiten</translation>
    </message>
    <message>
        <source>Import and Export</source>
        <translation>Import und Export</translation>
    </message>
    <message>
        <source>Import Passwords from File...</source>
        <translation>Passwörter aus Datei importieren...</translation>
    </message>
    <message>
        <source>Export Passwords to File...</source>
        <translation>Passwörter in Datei exportieren...</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>You can&apos;t import password yet</source>
        <translation>Sie können Passwörter noch nicht importieren</translation>
    </message>
    <message>
        <source>You can&apos;t export password yet</source>
        <translation>Sie können Passwörter noch nicht exportieren</translation>
    </message>
</context>
<context>
    <name>Kv::AutoFillNotification</name>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Remember</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Never For This Site</source>
        <translation>Nie für diese Seite</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Nicht jetzt</translation>
    </message>
    <message>
        <source>on %1</source>
        <translation>auf %1</translation>
    </message>
    <message>
        <source>for &lt;b&gt;%1&lt;/b&gt;</source>
        <translation>für &lt;b&gt;%1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Do you want Kelvra to update saved password %1?</source>
        <translation>Soll Kelvra das gespeicherte Passwort %1 aktualisieren?</translation>
    </message>
    <message>
        <source>Do you want Kelvra to remember the password %1 %2?</source>
        <translation>Soll Kelvra das Passwort %1 %2 speichern?</translation>
    </message>
</context>
<context>
    <name>Kv::AutoFillWidget</name>
    <message>
        <source>Login as:</source>
        <translation>Anmelden als:</translation>
    </message>
</context>
<context>
    <name>Kv::Bookmarks</name>
    <message>
        <source>Bookmarks Toolbar</source>
        <translation>Lesezeichen-Symbolleiste</translation>
    </message>
    <message>
        <source>Bookmarks located in Bookmarks Toolbar</source>
        <translation>Lesezeichen in der Lesezeichen-Symbolleiste</translation>
    </message>
    <message>
        <source>Bookmarks menu</source>
        <translation>Lesezeichen-Menü</translation>
    </message>
    <message>
        <source>Bookmarks located in Bookmarks Menu</source>
        <translation>Lesezeichen im Lesezeichen-Menü</translation>
    </message>
    <message>
        <source>Unsorted Bookmarks</source>
        <translation>Unsortierte Lesezeichen</translation>
    </message>
    <message>
        <source>All other Bookmarks</source>
        <translation>Alle anderen Lesezeichen</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Leer</translation>
    </message>
    <message>
        <source>Add New Bookmark</source>
        <translation>Neues Lesezeichen hinzufügen</translation>
    </message>
    <message>
        <source>Choose name and location of this bookmark.</source>
        <translation>Namen und Ort dieses Lesezeichens wählen.</translation>
    </message>
    <message>
        <source>Bookmark All Tabs</source>
        <translation>Alle Tabs als Lesezeichen</translation>
    </message>
    <message>
        <source>Choose folder for bookmarks:</source>
        <translation>Ordner für die Lesezeichen wählen:</translation>
    </message>
    <message>
        <source>Edit Bookmark</source>
        <translation>Lesezeichen bearbeiten</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Keyword:</source>
        <translation>Schlüsselwort:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Beschreibung:</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>Are you sure you want to open all bookmarks from &apos;%1&apos; folder in tabs?</source>
        <translation>Möchten Sie wirklich alle Lesezeichen aus dem Ordner &apos;%1&apos; in Tabs öffnen?</translation>
    </message>
    <message>
        <source>Kelvra: Damaged bookmarks</source>
        <translation>Kelvra: Beschädigte Lesezeichen</translation>
    </message>
    <message>
        <source>The bookmarks file could not be read; the default bookmarks are shown and changes to them in private windows are not saved. The file is left as it is:
%1</source>
        <translation>Die Lesezeichendatei konnte nicht gelesen werden; die Standard-Lesezeichen werden angezeigt, und Änderungen daran in privaten Fenstern werden nicht gespeichert. Die Datei bleibt, wie sie ist:
%1</translation>
    </message>
    <message>
        <source>The bookmarks file could not be read; the default bookmarks are shown. The damaged file was kept as:
%1</source>
        <translation>Die Lesezeichendatei konnte nicht gelesen werden; die Standard-Lesezeichen werden angezeigt. Die beschädigte Datei wurde aufbewahrt als:
%1</translation>
    </message>
    <message>
        <source>The bookmarks file could not be read, nor copied aside; the default bookmarks are shown and changes to them are not saved. The file is left as it is:
%1</source>
        <translation>Die Lesezeichendatei konnte weder gelesen noch beiseitegelegt werden; die Standard-Lesezeichen werden angezeigt, und Änderungen daran werden nicht gespeichert. Die Datei bleibt, wie sie ist:
%1</translation>
    </message>
    <message>
        <source>The lock file beside it could not be written.</source>
        <translation>Die Sperrdatei daneben konnte nicht geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksExportDialog</name>
    <message>
        <source>Bookmarks Exporter</source>
        <translation>Lesezeichen-Export</translation>
    </message>
    <message>
        <source>Export Bookmarks</source>
        <translation>Lesezeichen exportieren</translation>
    </message>
    <message>
        <source>Export options</source>
        <translation>Exportoptionen</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Wählen...</translation>
    </message>
    <message>
        <source>Output File:</source>
        <translation>Zieldatei:</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksFoldersMenu</name>
    <message>
        <source>Choose %1</source>
        <translation>%1 wählen</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksImportDialog</name>
    <message>
        <source>Import Bookmarks</source>
        <translation>Lesezeichen importieren</translation>
    </message>
    <message>
        <source>&lt;b&gt;Import Bookmarks&lt;/b&gt;</source>
        <translation>&lt;b&gt;Lesezeichen importieren&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Choose from which you want to import bookmarks</source>
        <translation>Wählen Sie, woher Sie Lesezeichen importieren möchten</translation>
    </message>
    <message>
        <source>Html file</source>
        <translation>HTML-Datei</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Wählen...</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&lt;b&gt;Importing from %1&lt;/b&gt;</source>
        <translation>&lt;b&gt;Import aus %1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
    <message>
        <source>No bookmarks were found.</source>
        <translation>Es wurden keine Lesezeichen gefunden.</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksImporter</name>
    <message>
        <source>Unable to open file.</source>
        <translation>Die Datei kann nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksManager</name>
    <message>
        <source>Bookmarks</source>
        <translation>Lesezeichen</translation>
    </message>
    <message>
        <source>Import Bookmarks...</source>
        <translation>Lesezeichen importieren...</translation>
    </message>
    <message>
        <source>Export Bookmarks...</source>
        <translation>Lesezeichen exportieren...</translation>
    </message>
    <message>
        <source>Import and export</source>
        <translation>Import und Export</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Suchen...</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Keyword:</source>
        <translation>Schlüsselwort:</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Beschreibung:</translation>
    </message>
    <message>
        <source>Open in new tab</source>
        <translation>In neuem Tab öffnen</translation>
    </message>
    <message>
        <source>Open in new window</source>
        <translation>In neuem Fenster öffnen</translation>
    </message>
    <message>
        <source>Open in new private window</source>
        <translation>In neuem privaten Fenster öffnen</translation>
    </message>
    <message>
        <source>New Bookmark</source>
        <translation>Neues Lesezeichen</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message>
        <source>New Separator</source>
        <translation>Neues Trennzeichen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksMenu</name>
    <message>
        <source>&amp;Bookmarks</source>
        <translation>&amp;Lesezeichen</translation>
    </message>
    <message>
        <source>Bookmark &amp;This Page</source>
        <translation>&amp;Diese Seite als Lesezeichen</translation>
    </message>
    <message>
        <source>Bookmark &amp;All Tabs</source>
        <translation>&amp;Alle Tabs als Lesezeichen</translation>
    </message>
    <message>
        <source>Organize &amp;Bookmarks</source>
        <translation>Lesezeichen &amp;verwalten</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksModel</name>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksToolbar</name>
    <message>
        <source>Bookmarks</source>
        <translation>Lesezeichen</translation>
    </message>
    <message>
        <source>Open in new tab</source>
        <translation>In neuem Tab öffnen</translation>
    </message>
    <message>
        <source>Open in new window</source>
        <translation>In neuem Fenster öffnen</translation>
    </message>
    <message>
        <source>Open in new private window</source>
        <translation>In neuem privaten Fenster öffnen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Show Only Icons</source>
        <translation>Nur Symbole anzeigen</translation>
    </message>
    <message>
        <source>Show Only Text</source>
        <translation>Nur Text anzeigen</translation>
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
    <message>
        <source>Restore Closed Tab</source>
        <translation>Geschlossenen Tab wiederherstellen</translation>
    </message>
    <message>
        <source>%1 - Kelvra</source>
        <translation>%1 - Kelvra</translation>
    </message>
    <message>
        <source>Go Forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Go Home</source>
        <translation>Zur Startseite</translation>
    </message>
    <message>
        <source>Add Bookmark</source>
        <translation>Lesezeichen hinzufügen</translation>
    </message>
    <message>
        <source>Show all Bookmarks</source>
        <translation>Alle Lesezeichen anzeigen</translation>
    </message>
    <message>
        <source>Show History</source>
        <translation>Verlauf anzeigen</translation>
    </message>
    <message>
        <source>Open New Window</source>
        <translation>Neues Fenster öffnen</translation>
    </message>
    <message>
        <source>Open New Tab</source>
        <translation>Neuen Tab öffnen</translation>
    </message>
    <message>
        <source>Close Tab</source>
        <translation>Tab schließen</translation>
    </message>
</context>
<context>
    <name>Kv::CertificateInformation</name>
    <message>
        <source>&lt;not set in certificate&gt;</source>
        <translation>&lt;nicht im Zertifikat angegeben&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Issued To&lt;/b&gt;</source>
        <translation>&lt;b&gt;Ausgestellt für&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Common Name (CN):</source>
        <translation>Allgemeiner Name (CN):</translation>
    </message>
    <message>
        <source>Organization (O):</source>
        <translation>Organisation (O):</translation>
    </message>
    <message>
        <source>Organizational Unit (OU):</source>
        <translation>Organisationseinheit (OU):</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>Seriennummer:</translation>
    </message>
    <message>
        <source>&lt;b&gt;Issued By&lt;/b&gt;</source>
        <translation>&lt;b&gt;Ausgestellt von&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Validity&lt;/b&gt;</source>
        <translation>&lt;b&gt;Gültigkeit&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Issued On:</source>
        <translation>Ausgestellt am:</translation>
    </message>
    <message>
        <source>Expires On:</source>
        <translation>Läuft ab am:</translation>
    </message>
</context>
<context>
    <name>Kv::ChromeImporter</name>
    <message>
        <source>Google Chrome stores its bookmarks in &lt;b&gt;Bookmarks&lt;/b&gt; text file. This file is usually located in</source>
        <translation>Google Chrome speichert seine Lesezeichen in der Textdatei &lt;b&gt;Bookmarks&lt;/b&gt;. Diese Datei liegt gewöhnlich in</translation>
    </message>
    <message>
        <source>Choose file...</source>
        <translation>Datei wählen...</translation>
    </message>
    <message>
        <source>Cannot parse JSON file!</source>
        <translation>Die JSON-Datei kann nicht gelesen werden!</translation>
    </message>
    <message>
        <source>Bookmarks (Bookmarks)</source>
        <translation>Lesezeichen (Bookmarks)</translation>
    </message>
</context>
<context>
    <name>Kv::ClearButton</name>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
</context>
<context>
    <name>Kv::CookieManager</name>
    <message>
        <source>Cookies</source>
        <translation>Cookies</translation>
    </message>
    <message>
        <source>Find:</source>
        <translation>Suchen:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>These cookies are stored on your computer:</source>
        <translation>Diese Cookies sind auf Ihrem Computer gespeichert:</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Cookie name</source>
        <translation>Cookie-Name</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Value:</source>
        <translation>Wert:</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Pfad:</translation>
    </message>
    <message>
        <source>Secure:</source>
        <translation>Sicher:</translation>
    </message>
    <message>
        <source>Expiration:</source>
        <translation>Ablauf:</translation>
    </message>
    <message>
        <source>Remove all cookies</source>
        <translation>Alle Cookies entfernen</translation>
    </message>
    <message>
        <source>Remove cookies</source>
        <translation>Cookies entfernen</translation>
    </message>
    <message>
        <source>Stored Cookie</source>
        <translation>Gespeichertes Cookie</translation>
    </message>
    <message>
        <source>&lt;b&gt;Cookie whitelist&lt;/b&gt;</source>
        <translation>&lt;b&gt;Cookie-Positivliste&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Cookies from these servers will ALWAYS be accepted (even if you have disabled saving cookies)</source>
        <translation>Cookies dieser Server werden IMMER angenommen (auch wenn Sie das Speichern von Cookies abgeschaltet haben)</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>&lt;b&gt;Cookie blacklist&lt;/b&gt;</source>
        <translation>&lt;b&gt;Cookie-Sperrliste&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Cookie Filtering</source>
        <translation>Cookie-Filter</translation>
    </message>
    <message>
        <source>&lt;b&gt;Cookie Settings&lt;/b&gt;</source>
        <translation>&lt;b&gt;Cookie-Einstellungen&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Allow storing of cookies</source>
        <translation>Speichern von Cookies erlauben</translation>
    </message>
    <message>
        <source>Filter tracking cookies</source>
        <translation>Tracking-Cookies filtern</translation>
    </message>
    <message>
        <source>Filter 3rd party cookies</source>
        <translation>Cookies von Drittanbietern filtern</translation>
    </message>
    <message>
        <source>Delete cookies on close</source>
        <translation>Cookies beim Beenden löschen</translation>
    </message>
    <message>
        <source>&lt;cookie not selected&gt;</source>
        <translation>&lt;kein Cookie ausgewählt&gt;</translation>
    </message>
    <message>
        <source>Secure only</source>
        <translation>Nur sichere</translation>
    </message>
    <message>
        <source>All connections</source>
        <translation>Alle Verbindungen</translation>
    </message>
    <message>
        <source>Session cookie</source>
        <translation>Sitzungscookie</translation>
    </message>
    <message>
        <source>Remove cookie</source>
        <translation>Cookie entfernen</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all cookies on your computer?</source>
        <translation>Möchten Sie wirklich alle Cookies auf Ihrem Computer löschen?</translation>
    </message>
    <message>
        <source>Add to whitelist</source>
        <translation>Zur Positivliste hinzufügen</translation>
    </message>
    <message>
        <source>Already blacklisted!</source>
        <translation>Bereits gesperrt!</translation>
    </message>
    <message>
        <source>The server &quot;%1&quot; is already in blacklist, please remove it first.</source>
        <translation>Der Server &quot;%1&quot; steht bereits auf der Sperrliste, bitte entfernen Sie ihn zuerst.</translation>
    </message>
    <message>
        <source>Add to blacklist</source>
        <translation>Zur Sperrliste hinzufügen</translation>
    </message>
    <message>
        <source>Already whitelisted!</source>
        <translation>Bereits erlaubt!</translation>
    </message>
    <message>
        <source>The server &quot;%1&quot; is already in whitelist, please remove it first.</source>
        <translation>Der Server &quot;%1&quot; steht bereits auf der Positivliste, bitte entfernen Sie ihn zuerst.</translation>
    </message>
    <message>
        <source>Cookies from these servers will NEVER be accepted</source>
        <translation>Cookies dieser Server werden NIE angenommen</translation>
    </message>
</context>
<context>
    <name>Kv::CurrentTabsSpacePage</name>
    <message>
        <source>Enter url</source>
        <translation>Adresse eingeben</translation>
    </message>
    <message>
        <source>Home page url for current tabs space</source>
        <translation>Startseiten-Adresse für den aktuellen Tab-Bereich</translation>
    </message>
</context>
<context>
    <name>Kv::DataPaths</name>
    <message>
        <source>a file that is no folder is in its place</source>
        <translation>an seiner Stelle liegt eine Datei, die kein Ordner ist</translation>
    </message>
</context>
<context>
    <name>Kv::DatabaseRescue</name>
    <message numerus="yes">
        <source>%n history entries</source>
        <translation>
            <numerusform>%n Verlaufseintrag</numerusform>
            <numerusform>%n Verlaufseinträge</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n site icons</source>
        <translation>
            <numerusform>%n Website-Symbol</numerusform>
            <numerusform>%n Website-Symbole</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sites whose logins are never saved</source>
        <translation>
            <numerusform>%n Website, deren Anmeldedaten nie gespeichert werden</numerusform>
            <numerusform>%n Websites, deren Anmeldedaten nie gespeichert werden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n search engines</source>
        <translation>
            <numerusform>%n Suchmaschine</numerusform>
            <numerusform>%n Suchmaschinen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rows of %1</source>
        <translation>
            <numerusform>%n Zeile aus %1</numerusform>
            <numerusform>%n Zeilen aus %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n saved logins</source>
        <translation>
            <numerusform>%n gespeicherte Anmeldung</numerusform>
            <numerusform>%n gespeicherte Anmeldungen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Kv::DownloadManager</name>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Clean up</source>
        <translation>Aufräumen</translation>
    </message>
    <message>
        <source>0 Items</source>
        <translation>0 Einträge</translation>
    </message>
    <message>
        <source>1 Download</source>
        <translation>1 Download</translation>
    </message>
    <message>
        <source>%1 Downloads</source>
        <translation>%1 Downloads</translation>
    </message>
</context>
<context>
    <name>Kv::DownloadPage</name>
    <message>
        <source>Always aks the download location</source>
        <translation>Immer nach dem Speicherort fragen</translation>
    </message>
    <message>
        <source>Use custom download location</source>
        <translation>Eigenen Download-Ordner verwenden</translation>
    </message>
    <message>
        <source>Downloads location</source>
        <translation>Download-Ordner</translation>
    </message>
</context>
<context>
    <name>Kv::DownloadWidget</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>ico</source>
        <translation>ico</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>Download canceled: %1</source>
        <translation>Download abgebrochen: %1</translation>
    </message>
    <message>
        <source>Download completed</source>
        <translation>Download abgeschlossen</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>- %4 %5 remaining</source>
        <translation>- %4 %5 verbleibend</translation>
    </message>
    <message>
        <source>%1 of %2 (%3/sec) %4</source>
        <translation>%1 von %2 (%3/s) %4</translation>
    </message>
    <message>
        <source>%1 (%2/sec)</source>
        <translation>%1 (%2/s)</translation>
    </message>
    <message>
        <source>bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>kB</source>
        <translation>kB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>it holds a folder part</source>
        <translation>er enthält einen Ordnerteil</translation>
    </message>
    <message>
        <source>it holds control characters or line breaks</source>
        <translation>er enthält Steuerzeichen oder Zeilenumbrüche</translation>
    </message>
    <message>
        <source>it holds invisible characters that can change how it reads, such as direction marks</source>
        <translation>er enthält unsichtbare Zeichen, die ändern können, wie er sich liest, etwa Richtungszeichen</translation>
    </message>
    <message>
        <source>it is empty, or begins or ends with blanks, or ends with a dot</source>
        <translation>er ist leer, beginnt oder endet mit Leerzeichen oder endet mit einem Punkt</translation>
    </message>
    <message>
        <source>it is longer than the %1 bytes a name may have in this folder</source>
        <translation>er ist länger als die %1 Bytes, die ein Name in diesem Ordner haben darf</translation>
    </message>
    <message>
        <source>%1 cannot be made: %2</source>
        <translation>%1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; cannot be used as it is: %2.

The dialog now offers &quot;%3&quot;.</source>
        <translation>Der Name „%1“ kann so nicht verwendet werden: %2.

Der Dialog bietet nun „%3“ an.</translation>
    </message>
    <message>
        <source>Download failed: %1</source>
        <translation>Download fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Download interrupted: %1</source>
        <translation>Download unterbrochen: %1</translation>
    </message>
    <message>
        <source>Download cancelled</source>
        <translation>Download abgebrochen</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>Download interrupted</source>
        <translation>Download unterbrochen</translation>
    </message>
</context>
<context>
    <name>Kv::EllipseLabel</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
</context>
<context>
    <name>Kv::GeneralPage</name>
    <message>
        <source>Use software OpenGL</source>
        <translation>Software-OpenGL verwenden</translation>
    </message>
    <message>
        <source>Only when pages are drawn wrongly: it is slower than the graphics card.</source>
        <translation>Nur wenn Seiten falsch gezeichnet werden: Es ist langsamer als die Grafikkarte.</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>Open blank page</source>
        <translation>Leere Seite öffnen</translation>
    </message>
    <message>
        <source>Open custom url</source>
        <translation>Eigene Adresse öffnen</translation>
    </message>
    <message>
        <source>Home page url</source>
        <translation>Startseiten-Adresse</translation>
    </message>
    <message>
        <source>New tab</source>
        <translation>Neuer Tab</translation>
    </message>
    <message>
        <source>Open home page</source>
        <translation>Startseite öffnen</translation>
    </message>
    <message>
        <source>New tab url</source>
        <translation>Adresse für neue Tabs</translation>
    </message>
    <message>
        <source>New Session</source>
        <translation>Neue Sitzung</translation>
    </message>
    <message>
        <source>Restore session</source>
        <translation>Sitzung wiederherstellen</translation>
    </message>
    <message>
        <source>Open saved session</source>
        <translation>Gespeicherte Sitzung öffnen</translation>
    </message>
    <message>
        <source>Save current session</source>
        <translation>Aktuelle Sitzung speichern</translation>
    </message>
    <message>
        <source>Profiles</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Create New</source>
        <translation>Neu anlegen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Active profile:</source>
        <translation>Aktives Profil:</translation>
    </message>
    <message>
        <source>Startup profile:</source>
        <translation>Startprofil:</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Available translations:</source>
        <translation>Verfügbare Übersetzungen:</translation>
    </message>
    <message>
        <source>In order to change language, you must restart your browser.</source>
        <translation>Um die Sprache zu ändern, müssen Sie den Browser neu starten.</translation>
    </message>
    <message>
        <source>Don&apos;t load tabs until selected</source>
        <translation>Tabs erst laden, wenn sie ausgewählt werden</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Some changes need Kelvra restart to have effects</source>
        <translation>Einige Änderungen werden erst nach einem Neustart von Kelvra wirksam</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>The session could not be saved.</source>
        <translation>Die Sitzung konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Gespeichert</translation>
    </message>
    <message>
        <source>Your session will be restored at startup</source>
        <translation>Ihre Sitzung wird beim Start wiederhergestellt</translation>
    </message>
    <message>
        <source>New Profile</source>
        <translation>Neues Profil</translation>
    </message>
    <message>
        <source>Enter the new profile&apos;s name:</source>
        <translation>Namen des neuen Profils eingeben:</translation>
    </message>
    <message>
        <source>This profile already exists!</source>
        <translation>Dieses Profil gibt es bereits!</translation>
    </message>
    <message>
        <source>Cannot create profile directory!</source>
        <translation>Der Profilordner kann nicht angelegt werden!</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>Are you sure you want to permanently delete &quot;%1&quot; profile? This action cannot be undone!</source>
        <translation>Möchten Sie das Profil &quot;%1&quot; wirklich endgültig löschen? Dies kann nicht rückgängig gemacht werden!</translation>
    </message>
    <message>
        <source>Cannot delete profile &quot;%1&quot;!</source>
        <translation>Das Profil &quot;%1&quot; kann nicht gelöscht werden!</translation>
    </message>
    <message>
        <source>Note: You cannot delete active profile.</source>
        <translation>Hinweis: Das aktive Profil kann nicht gelöscht werden.</translation>
    </message>
</context>
<context>
    <name>Kv::HTML5PermissionsDialog</name>
    <message>
        <source>Permission for:</source>
        <translation>Berechtigung für:</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Geolocation</source>
        <translation>Standort</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Microphone and Camera</source>
        <translation>Mikrofon und Kamera</translation>
    </message>
    <message>
        <source>Hide Pointer</source>
        <translation>Mauszeiger verbergen</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>Behaviour</source>
        <translation>Verhalten</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Erlauben</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Verweigern</translation>
    </message>
</context>
<context>
    <name>Kv::HTML5PermissionsNotification</name>
    <message>
        <source>This site</source>
        <translation>Diese Seite</translation>
    </message>
    <message>
        <source>Allow %1 to show desktop notifications?</source>
        <translation>Darf %1 Desktop-Benachrichtigungen anzeigen?</translation>
    </message>
    <message>
        <source>Allow %1 to locate your position?</source>
        <translation>Darf %1 Ihren Standort ermitteln?</translation>
    </message>
    <message>
        <source>Allow %1 to use your microphone?</source>
        <translation>Darf %1 Ihr Mikrofon verwenden?</translation>
    </message>
    <message>
        <source>Allow %1 to use your camera?</source>
        <translation>Darf %1 Ihre Kamera verwenden?</translation>
    </message>
    <message>
        <source>Allow %1 to use your microphone and camera?</source>
        <translation>Darf %1 Ihr Mikrofon und Ihre Kamera verwenden?</translation>
    </message>
    <message>
        <source>Allow %1 to hide your pointer?</source>
        <translation>Darf %1 Ihren Mauszeiger verbergen?</translation>
    </message>
    <message>
        <source>Remember</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Erlauben</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Verweigern</translation>
    </message>
</context>
<context>
    <name>Kv::HelpUsDialog</name>
    <message>
        <source>Help Us</source>
        <translation>Helfen Sie uns</translation>
    </message>
    <message>
        <source>&lt;p&gt;There are several ways to help Kelvra: you can &lt;a href=&quot;%1&quot; target=&quot;_blank&quot;&gt;make a donation&lt;/a&gt;, help with the source code, or simply tell others about the browser.&lt;/p&gt;&lt;p&gt;You can also meet the developers and other users on our chat server: &lt;a href=&quot;%2&quot; target=&quot;_blank&quot;&gt;join us there&lt;/a&gt;.&lt;/p&gt;</source>
        <translation>&lt;p&gt;Es gibt mehrere Wege, Kelvra zu helfen: Sie können &lt;a href=&quot;%1&quot; target=&quot;_blank&quot;&gt;spenden&lt;/a&gt;, am Quellcode mitarbeiten oder einfach anderen von dem Browser erzählen.&lt;/p&gt;&lt;p&gt;Sie können die Entwickler und andere Nutzer auch auf unserem Chat-Server treffen: &lt;a href=&quot;%2&quot; target=&quot;_blank&quot;&gt;kommen Sie dazu&lt;/a&gt;.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>Kv::History</name>
    <message>
        <source>Empty page</source>
        <translation>Leere Seite</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Januar</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Februar</translation>
    </message>
    <message>
        <source>March</source>
        <translation>März</translation>
    </message>
    <message>
        <source>April</source>
        <translation>April</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Juni</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Juli</translation>
    </message>
    <message>
        <source>August</source>
        <translation>August</translation>
    </message>
    <message>
        <source>September</source>
        <translation>September</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Oktober</translation>
    </message>
    <message>
        <source>November</source>
        <translation>November</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Dezember</translation>
    </message>
</context>
<context>
    <name>Kv::HistoryManager</name>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Suchen...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Clear All History</source>
        <translation>Gesamten Verlauf löschen</translation>
    </message>
    <message>
        <source>Open In New Tab</source>
        <translation>In neuem Tab öffnen</translation>
    </message>
    <message>
        <source>Open In New Window</source>
        <translation>In neuem Fenster öffnen</translation>
    </message>
    <message>
        <source>Open In New Private Window</source>
        <translation>In neuem privaten Fenster öffnen</translation>
    </message>
    <message>
        <source>Copy Url</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>Copy Title</source>
        <translation>Titel kopieren</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all history?</source>
        <translation>Möchten Sie wirklich den gesamten Verlauf löschen?</translation>
    </message>
</context>
<context>
    <name>Kv::HistoryMenu</name>
    <message>
        <source>Hi&amp;story</source>
        <translation>&amp;Verlauf</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Vorwärts</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;Startseite</translation>
    </message>
    <message>
        <source>Show &amp;All History</source>
        <translation>&amp;Gesamten Verlauf anzeigen</translation>
    </message>
    <message>
        <source>Most Visited</source>
        <translation>Meistbesucht</translation>
    </message>
    <message>
        <source>Closed Tabs</source>
        <translation>Geschlossene Tabs</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Leer</translation>
    </message>
    <message>
        <source>Restore All Closed Tabs</source>
        <translation>Alle geschlossenen Tabs wiederherstellen</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>Liste leeren</translation>
    </message>
</context>
<context>
    <name>Kv::HistoryModel</name>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>This Week</source>
        <translation>Diese Woche</translation>
    </message>
    <message>
        <source>This Month</source>
        <translation>Dieser Monat</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Visit Date</source>
        <translation>Besuchsdatum</translation>
    </message>
    <message>
        <source>Visit Count</source>
        <translation>Anzahl der Besuche</translation>
    </message>
</context>
<context>
    <name>Kv::HtmlExporter</name>
    <message>
        <source>HTML File</source>
        <translation>HTML-Datei</translation>
    </message>
    <message>
        <source>Choose file...</source>
        <translation>Datei wählen...</translation>
    </message>
    <message>
        <source>HTML Bookmarks</source>
        <translation>HTML-Lesezeichen</translation>
    </message>
    <message>
        <source>Cannot open file for writing!</source>
        <translation>Die Datei kann nicht zum Schreiben geöffnet werden!</translation>
    </message>
</context>
<context>
    <name>Kv::HtmlImporter</name>
    <message>
        <source>You can import bookmarks from any browser that supports HTML exporting. This file has usually these suffixes</source>
        <translation>Sie können Lesezeichen aus jedem Browser importieren, der den Export als HTML unterstützt. Diese Datei hat gewöhnlich diese Endungen</translation>
    </message>
    <message>
        <source>Choose file...</source>
        <translation>Datei wählen...</translation>
    </message>
    <message>
        <source>HTML Bookmarks</source>
        <translation>HTML-Lesezeichen</translation>
    </message>
    <message>
        <source>The file is damaged: a bookmark entry is not closed.</source>
        <translation>Die Datei ist beschädigt: Ein Lesezeichen-Eintrag ist nicht geschlossen.</translation>
    </message>
</context>
<context>
    <name>Kv::JSOptions</name>
    <message>
        <source>JavaScript Options</source>
        <translation>JavaScript-Optionen</translation>
    </message>
    <message>
        <source>Change window size</source>
        <translation>Fenstergröße ändern</translation>
    </message>
    <message>
        <source>Access clipboard</source>
        <translation>Auf die Zwischenablage zugreifen</translation>
    </message>
    <message>
        <source>Open popup windows</source>
        <translation>Pop-up-Fenster öffnen</translation>
    </message>
</context>
<context>
    <name>Kv::LineEdit</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>E&amp;infügen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Alles leeren</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>Kv::LocalStoragePage</name>
    <message>
        <source>Allow storing network cache on disk</source>
        <translation>Netzwerk-Cache auf der Festplatte speichern</translation>
    </message>
    <message>
        <source>Maximum </source>
        <translation>Höchstens </translation>
    </message>
    <message>
        <source>Store cache in:</source>
        <translation>Cache speichern in:</translation>
    </message>
    <message>
        <source>Allow saving history</source>
        <translation>Verlauf speichern</translation>
    </message>
    <message>
        <source>Delete history on close</source>
        <translation>Verlauf beim Beenden löschen</translation>
    </message>
    <message>
        <source>Allow local storage of HTML5 web content</source>
        <translation>Lokale Speicherung von HTML5-Webinhalten erlauben</translation>
    </message>
    <message>
        <source>Delete locally stored HTML5 web content on close</source>
        <translation>Lokal gespeicherte HTML5-Webinhalte beim Beenden löschen</translation>
    </message>
    <message>
        <source>Delete now</source>
        <translation>Jetzt löschen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Not work for now...</source>
        <translation>Funktioniert vorerst nicht...</translation>
    </message>
</context>
<context>
    <name>Kv::MainMenu</name>
    <message>
        <source>Show Bookmarks Bar</source>
        <translation>Lesezeichenleiste anzeigen</translation>
    </message>
    <message>
        <source>Hide Bookmarks Bar</source>
        <translation>Lesezeichenleiste ausblenden</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>&amp;Extensions</source>
        <translation>&amp;Erweiterungen</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>New Tab</source>
        <translation>Neuer Tab</translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation>&amp;Neues Fenster</translation>
    </message>
    <message>
        <source>New &amp;Private Window</source>
        <translation>Neues &amp;privates Fenster</translation>
    </message>
    <message>
        <source>Open &amp;File</source>
        <translation>&amp;Datei öffnen</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>Side Bar</source>
        <translation>Seitenleiste</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Page Source</source>
        <translation>Seiten&amp;quelltext</translation>
    </message>
    <message>
        <source>&amp;FullScreen</source>
        <translation>&amp;Vollbild</translation>
    </message>
    <message>
        <source>Show Site Info</source>
        <translation>Seiteninformationen anzeigen</translation>
    </message>
    <message>
        <source>Download Manager</source>
        <translation>Download-Manager</translation>
    </message>
    <message>
        <source>&amp;Cookies Manager</source>
        <translation>&amp;Cookie-Verwaltung</translation>
    </message>
    <message>
        <source>Pr&amp;eferences</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>&amp;About Kelvra</source>
        <translation>Ü&amp;ber Kelvra</translation>
    </message>
    <message>
        <source>Partners</source>
        <translation>Partner</translation>
    </message>
    <message>
        <source>&amp;Help Us</source>
        <translation>&amp;Helfen Sie uns</translation>
    </message>
    <message>
        <source>&amp;Discord Server</source>
        <translation>&amp;Discord-Server</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Cut</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>C&amp;opy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Past</source>
        <translation>E&amp;infügen</translation>
    </message>
    <message>
        <source>HTML files</source>
        <translation>HTML-Dateien</translation>
    </message>
    <message>
        <source>Image files</source>
        <translation>Bilddateien</translation>
    </message>
    <message>
        <source>Text files</source>
        <translation>Textdateien</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
</context>
<context>
    <name>Kv::MaquetteGridManager</name>
    <message>
        <source>This template&apos;s file is damaged. It was copied to a file ending in &quot;.old&quot; and the default template is shown; your edits replace it.</source>
        <translation>Die Datei dieser Vorlage ist beschädigt. Sie wurde in eine Datei mit der Endung &quot;.old&quot; kopiert, und die Standardvorlage wird angezeigt; Ihre Änderungen ersetzen sie.</translation>
    </message>
    <message>
        <source>Add Maquette Grid</source>
        <translation>Fenstervorlage hinzufügen</translation>
    </message>
    <message>
        <source>Add Maquette Grid From Current Session</source>
        <translation>Aus der aktuellen Sitzung hinzufügen</translation>
    </message>
    <message>
        <source>Delete MaquetteGrid</source>
        <translation>Fenstervorlage löschen</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Url:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Add a tab space here</source>
        <translation>Hier einen Tab-Bereich hinzufügen</translation>
    </message>
    <message>
        <source>Add a column here</source>
        <translation>Hier eine Spalte hinzufügen</translation>
    </message>
    <message>
        <source>A name cannot be empty, hold &quot;/&quot; or start with &quot;.&quot;</source>
        <translation>Ein Name darf nicht leer sein, kein &quot;/&quot; enthalten und nicht mit &quot;.&quot; beginnen</translation>
    </message>
    <message>
        <source>Maquette Grid Manager</source>
        <translation>Vorlagenverwaltung</translation>
    </message>
</context>
<context>
    <name>Kv::MaquetteGridMenu</name>
    <message>
        <source>&amp;MaquetteGrid</source>
        <translation>&amp;Fenstervorlagen</translation>
    </message>
    <message>
        <source>Open MaquetteGrid Manager</source>
        <translation>Vorlagenverwaltung öffnen</translation>
    </message>
    <message>
        <source>%1 (damaged)</source>
        <translation>%1 (beschädigt)</translation>
    </message>
    <message>
        <source>This template&apos;s file is damaged; it opens with the default template.</source>
        <translation>Die Datei dieser Vorlage ist beschädigt; sie öffnet sich mit der Standardvorlage.</translation>
    </message>
</context>
<context>
    <name>Kv::MaquetteGridTabsList</name>
    <message>
        <source>Remove the selected tab</source>
        <translation>Ausgewählten Tab entfernen</translation>
    </message>
    <message>
        <source>Add a tab</source>
        <translation>Tab hinzufügen</translation>
    </message>
</context>
<context>
    <name>Kv::MasterPasswordDialog</name>
    <message>
        <source>Set/Change Master Password...</source>
        <translation>Master-Passwort festlegen/ändern...</translation>
    </message>
    <message>
        <source>This backend does not work without a master password.</source>
        <translation>Dieser Speicher funktioniert nicht ohne Master-Passwort.</translation>
    </message>
    <message>
        <source>Clear Master Password...</source>
        <translation>Master-Passwort entfernen...</translation>
    </message>
    <message>
        <source>This option clears the master password and moves all encrypted data to the &quot;DataBase (Plain Text)&quot; backend, and switches to it.</source>
        <translation>Diese Option entfernt das Master-Passwort, verschiebt alle verschlüsselten Daten in den Speicher &quot;DataBase (Plain Text)&quot; und wechselt zu diesem.</translation>
    </message>
    <message>
        <source>The Master Password is used to protect site passwords and form data. If you set a Master Password you will be asked to enter it once per session.</source>
        <translation>Das Master-Passwort schützt Passwörter und Formulardaten von Websites. Wenn Sie ein Master-Passwort festlegen, werden Sie einmal pro Sitzung danach gefragt.</translation>
    </message>
    <message>
        <source>Current Password</source>
        <translation>Aktuelles Passwort</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>Confirm Password</source>
        <translation>Passwort bestätigen</translation>
    </message>
    <message>
        <source>&lt;b&gt;Note:&lt;/b&gt; The Master Password is not resettable. Do not forget it, please.</source>
        <translation>&lt;b&gt;Hinweis:&lt;/b&gt; Das Master-Passwort kann nicht zurückgesetzt werden. Bitte vergessen Sie es nicht.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>You entered a wrong password!</source>
        <translation>Sie haben ein falsches Passwort eingegeben!</translation>
    </message>
    <message>
        <source>New/Confirm password fields do not match!</source>
        <translation>Neues Passwort und Bestätigung stimmen nicht überein!</translation>
    </message>
    <message>
        <source>The master password could not be changed. Your logins were left as they were.</source>
        <translation>Das Master-Passwort konnte nicht geändert werden. Ihre Anmeldedaten blieben unverändert.</translation>
    </message>
    <message>
        <source>Warning!</source>
        <translation>Warnung!</translation>
    </message>
    <message>
        <source>This backend needs a master password to be set! Kelvra just switches to its default backend (plain text)</source>
        <translation>Dieser Speicher braucht ein Master-Passwort! Kelvra wechselt zu seinem Standardspeicher (Klartext)</translation>
    </message>
    <message>
        <source>Are you sure you want to clear master password ? All data will be decrypt!</source>
        <translation>Möchten Sie das Master-Passwort wirklich entfernen? Alle Daten werden entschlüsselt!</translation>
    </message>
    <message>
        <source>Some data has not been decrypted. The master password was not cleared</source>
        <translation>Einige Daten wurden nicht entschlüsselt. Das Master-Passwort wurde nicht entfernt</translation>
    </message>
</context>
<context>
    <name>Kv::NavigationControlDialog</name>
    <message>
        <source>Navigation Controls</source>
        <translation>Navigationssteuerung</translation>
    </message>
    <message>
        <source>Which type of control do you prefer for your navigation? (this can always be changed in settings later.)</source>
        <translation>Welche Art von Steuerung bevorzugen Sie für die Navigation? (Das lässt sich später jederzeit in den Einstellungen ändern.)</translation>
    </message>
    <message>
        <source>Floating Button</source>
        <translation>Schwebende Schaltfläche</translation>
    </message>
    <message>
        <source>Toolbars</source>
        <translation>Werkzeugleisten</translation>
    </message>
</context>
<context>
    <name>Kv::NavigationToolBar</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>View Bookmarks</source>
        <translation>Lesezeichen anzeigen</translation>
    </message>
    <message>
        <source>Add Bookmark</source>
        <translation>Lesezeichen hinzufügen</translation>
    </message>
    <message>
        <source>View History</source>
        <translation>Verlauf anzeigen</translation>
    </message>
</context>
<context>
    <name>Kv::NetworkManager</name>
    <message>
        <source>The proxy in the settings cannot be used</source>
        <translation>Der Proxy in den Einstellungen kann nicht verwendet werden</translation>
    </message>
    <message>
        <source>Username: </source>
        <translation>Benutzername: </translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Passwort: </translation>
    </message>
    <message>
        <source>Authorisation required</source>
        <translation>Anmeldung erforderlich</translation>
    </message>
    <message>
        <source>A username and password are being requested by %1. The site says: &quot;%2&quot;</source>
        <translation>%1 verlangt einen Benutzernamen und ein Passwort. Die Seite sagt: &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Save username and password for this site</source>
        <translation>Benutzernamen und Passwort für diese Seite speichern</translation>
    </message>
    <message>
        <source>Proxy authorisation required</source>
        <translation>Anmeldung am Proxy erforderlich</translation>
    </message>
    <message>
        <source>A username and password are being requested by proxy %1. </source>
        <translation>Der Proxy %1 verlangt einen Benutzernamen und ein Passwort. </translation>
    </message>
</context>
<context>
    <name>Kv::OldKelvraImporter</name>
    <message>
        <source>The file is not an XBEL version 1.0 file.</source>
        <translation>Die Datei ist keine XBEL-Datei der Version 1.0.</translation>
    </message>
    <message>
        <source>The file is damaged: %1 (line %2).</source>
        <translation>Die Datei ist beschädigt: %1 (Zeile %2).</translation>
    </message>
    <message>
        <source>folders are nested too deeply</source>
        <translation>Ordner sind zu tief verschachtelt</translation>
    </message>
    <message>
        <source>Unknown title</source>
        <translation>Unbekannter Titel</translation>
    </message>
    <message>
        <source>Old version of Kelvra stores its bookmarks in &lt;b&gt;Bookmarks&lt;/b&gt; text file. This file is usually located in</source>
        <translation>Die ältere Version von Kelvra speichert ihre Lesezeichen in der Textdatei &lt;b&gt;Bookmarks&lt;/b&gt;. Diese Datei liegt gewöhnlich in</translation>
    </message>
    <message>
        <source>Choose file...</source>
        <translation>Datei wählen...</translation>
    </message>
    <message>
        <source>Bookmarks (bookmarks.xbel)</source>
        <translation>Lesezeichen (bookmarks.xbel)</translation>
    </message>
</context>
<context>
    <name>Kv::PartnerDialog</name>
    <message>
        <source>Partners</source>
        <translation>Partner</translation>
    </message>
    <message>
        <source>There is no partner to present at the moment.</source>
        <translation>Zurzeit gibt es keinen Partner vorzustellen.</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
</context>
<context>
    <name>Kv::PasswordPage</name>
    <message>
        <source>&lt;b&gt;AutoFill options&lt;/b&gt;</source>
        <translation>&lt;b&gt;AutoFill-Optionen&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Allow saving passwords from sites</source>
        <translation>Speichern von Passwörtern auf Websites erlauben</translation>
    </message>
</context>
<context>
    <name>Kv::PluginsManager</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Cannot load plugin!</source>
        <translation>Das Plugin kann nicht geladen werden!</translation>
    </message>
</context>
<context>
    <name>Kv::PreferencesDialog</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Erscheinungsbild</translation>
    </message>
    <message>
        <source>Web Configuration</source>
        <translation>Web-Einstellungen</translation>
    </message>
    <message>
        <source>Local Storage</source>
        <translation>Lokaler Speicher</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>Proxy</translation>
    </message>
    <message>
        <source>Password Manager</source>
        <translation>Passwortverwaltung</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>Plugins</source>
        <translation>Plugins</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>AdBlock</source>
        <translation>AdBlock</translation>
    </message>
    <message>
        <source>Current Tabs Space</source>
        <translation>Aktueller Tab-Bereich</translation>
    </message>
    <message>
        <source>Preferences - %1</source>
        <translation>Einstellungen - %1</translation>
    </message>
</context>
<context>
    <name>Kv::PrivacyPage</name>
    <message>
        <source>&lt;b&gt;Cookies&lt;/b&gt;</source>
        <translation>&lt;b&gt;Cookies&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Manage Cookies</source>
        <translation>Cookies verwalten</translation>
    </message>
    <message>
        <source>Cookies Manager</source>
        <translation>Cookie-Verwaltung</translation>
    </message>
    <message>
        <source>&lt;b&gt;JavaScript&lt;/b&gt;</source>
        <translation>&lt;b&gt;JavaScript&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Manage JavaScript privacy options</source>
        <translation>JavaScript-Datenschutzoptionen verwalten</translation>
    </message>
    <message>
        <source>JavaScript options</source>
        <translation>JavaScript-Optionen</translation>
    </message>
    <message>
        <source>&lt;b&gt;HTML5 Permissions&lt;/b&gt;</source>
        <translation>&lt;b&gt;HTML5-Berechtigungen&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Manage HTML5 permissions</source>
        <translation>HTML5-Berechtigungen verwalten</translation>
    </message>
    <message>
        <source>HTML5 Permissions</source>
        <translation>HTML5-Berechtigungen</translation>
    </message>
    <message>
        <source>&lt;b&gt;Other&lt;/b&gt;</source>
        <translation>&lt;b&gt;Sonstiges&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Send Do Not Track header to servers</source>
        <translation>Den Servern die Kopfzeile „Do Not Track“ senden</translation>
    </message>
</context>
<context>
    <name>Kv::ProxyConfigPage</name>
    <message>
        <source>The proxy in the settings cannot be used, so no page is loaded until a usable proxy or the system proxy configuration is saved.</source>
        <translation>Der Proxy in den Einstellungen kann nicht verwendet werden; daher wird keine Seite geladen, bis ein verwendbarer Proxy oder die Proxy-Konfiguration des Systems gespeichert ist.</translation>
    </message>
    <message>
        <source>The proxy host &quot;%1&quot; cannot be used. Enter a host name such as proxy.example.com, or an IP address, without a scheme, port, path or blanks.</source>
        <translation>Der Proxy-Rechner „%1“ kann nicht verwendet werden. Geben Sie einen Rechnernamen wie proxy.example.com oder eine IP-Adresse ein, ohne Schema, Port, Pfad oder Leerzeichen.</translation>
    </message>
    <message>
        <source>The proxy port &quot;%1&quot; cannot be used. Enter a number from 1 to 65535.</source>
        <translation>Der Proxy-Port „%1“ kann nicht verwendet werden. Geben Sie eine Zahl von 1 bis 65535 ein.</translation>
    </message>
    <message>
        <source>The proxy type &quot;%1&quot; is not one Kelvra knows. Choose HTTP or SOCKS5, or the system proxy configuration.</source>
        <translation>Der Proxy-Typ „%1“ ist Kelvra nicht bekannt. Wählen Sie HTTP oder SOCKS5 oder die Proxy-Konfiguration des Systems.</translation>
    </message>
    <message>
        <source>Proxy not saved</source>
        <translation>Proxy nicht gespeichert</translation>
    </message>
    <message>
        <source>System proxy configuration</source>
        <translation>Proxy-Einstellungen des Systems</translation>
    </message>
    <message>
        <source>Manual configuration</source>
        <translation>Manuelle Einstellung</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>The settings file could not be read (%1): check the proxy before saving it.</source>
        <translation>Die Einstellungsdatei konnte nicht gelesen werden (%1): Prüfen Sie den Proxy, bevor Sie ihn speichern.</translation>
    </message>
    <message>
        <source>These lines of the proxy settings could not be read, or not as this page writes them; check the proxy before saving it:</source>
        <translation>Diese Zeilen der Proxy-Einstellungen konnten nicht gelesen werden oder nicht so, wie diese Seite sie schreibt; prüfen Sie den Proxy, bevor Sie ihn speichern:</translation>
    </message>
</context>
<context>
    <name>Kv::RootFloatingButton</name>
    <message>
        <source>Floating button</source>
        <translation>Schwebende Schaltfläche</translation>
    </message>
    <message>
        <source>Floating</source>
        <translation>Schwebend</translation>
    </message>
    <message>
        <source>Left Toolbar</source>
        <translation>Werkzeugleiste links</translation>
    </message>
    <message>
        <source>Right Toolbar</source>
        <translation>Werkzeugleiste rechts</translation>
    </message>
    <message>
        <source>Top Toolbar</source>
        <translation>Werkzeugleiste oben</translation>
    </message>
    <message>
        <source>Bottom Toolbar</source>
        <translation>Werkzeugleiste unten</translation>
    </message>
    <message>
        <source>Patterns</source>
        <translation>Muster</translation>
    </message>
</context>
<context>
    <name>Kv::SaveFailure</name>
    <message>
        <source>Could not save a file</source>
        <translation>Eine Datei konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Kelvra could not save the file
%1

%2

The last copy that was saved is kept. Free some space or make the folder writable so that later changes can be saved.</source>
        <translation>Kelvra konnte die Datei
%1
nicht speichern.
%2

Die zuletzt gespeicherte Fassung bleibt erhalten. Schaffen Sie Platz oder machen Sie den Ordner beschreibbar, damit spätere Änderungen gespeichert werden können.</translation>
    </message>
</context>
<context>
    <name>Kv::SearchLineEdit</name>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
</context>
<context>
    <name>Kv::SearchToolBar</name>
    <message>
        <source>Search:</source>
        <translation>Suchen:</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Suchen...</translation>
    </message>
    <message>
        <source>&amp;Match Case</source>
        <translation>&amp;Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>No results found.</source>
        <translation>Keine Treffer gefunden.</translation>
    </message>
</context>
<context>
    <name>Kv::Settings</name>
    <message>
        <source>The file or its folder cannot be written.</source>
        <translation>Die Datei oder ihr Ordner kann nicht geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>Kv::SiteInfo</name>
    <message>
        <source>Site address</source>
        <translation>Adresse der Seite</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Kodierung</translation>
    </message>
    <message>
        <source>Meta tags of site:</source>
        <translation>Meta-Tags der Seite:</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>&lt;b&gt;Security information&lt;/b&gt;</source>
        <translation>&lt;b&gt;Sicherheitsinformationen&lt;/b&gt;</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Image address</source>
        <translation>Bildadresse</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>&lt;b&gt;Preview&lt;/b&gt;</source>
        <translation>&lt;b&gt;Vorschau&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Medien</translation>
    </message>
    <message>
        <source>Connection Encrypted</source>
        <translation>Verbindung verschlüsselt</translation>
    </message>
    <message>
        <source>Connection Not Encrypted</source>
        <translation>Verbindung nicht verschlüsselt</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>Preview not available</source>
        <translation>Keine Vorschau verfügbar</translation>
    </message>
    <message>
        <source>Copy Image Location</source>
        <translation>Bildadresse kopieren</translation>
    </message>
    <message>
        <source>Copy Image Name</source>
        <translation>Bildnamen kopieren</translation>
    </message>
    <message>
        <source>Save Image to Disk</source>
        <translation>Bild auf Festplatte speichern</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>This preview is not available!</source>
        <translation>Diese Vorschau ist nicht verfügbar!</translation>
    </message>
    <message>
        <source>Save Image...</source>
        <translation>Bild speichern...</translation>
    </message>
    <message>
        <source>Cannot write to file!</source>
        <translation>In die Datei kann nicht geschrieben werden!</translation>
    </message>
</context>
<context>
    <name>Kv::SiteInfoWidget</name>
    <message>
        <source>Your connection to this site is &lt;b&gt;secured&lt;/b&gt;.</source>
        <translation>Ihre Verbindung zu dieser Seite ist &lt;b&gt;sicher&lt;/b&gt;.</translation>
    </message>
    <message>
        <source>Your connection to this site is &lt;b&gt;unsecured&lt;/b&gt;.</source>
        <translation>Ihre Verbindung zu dieser Seite ist &lt;b&gt;nicht sicher&lt;/b&gt;.</translation>
    </message>
    <message>
        <source>More...</source>
        <translation>Mehr...</translation>
    </message>
</context>
<context>
    <name>Kv::StoredProxy</name>
    <message>
        <source>line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
</context>
<context>
    <name>Kv::TabContextMenu</name>
    <message>
        <source>&amp;New Tab</source>
        <translation>&amp;Neuer Tab</translation>
    </message>
    <message>
        <source>Reloa&amp;d All Tabs</source>
        <translation>Alle Tabs neu la&amp;den</translation>
    </message>
    <message>
        <source>&amp;Stop Tab</source>
        <translation>Tab &amp;stoppen</translation>
    </message>
    <message>
        <source>&amp;Reload Tab</source>
        <translation>Tab &amp;neu laden</translation>
    </message>
    <message>
        <source>&amp;Duplicate Tab</source>
        <translation>Tab &amp;duplizieren</translation>
    </message>
    <message>
        <source>D&amp;etach Tab</source>
        <translation>Tab &amp;ablösen</translation>
    </message>
    <message>
        <source>Un&amp;pin Tab</source>
        <translation>Tab lo&amp;slösen</translation>
    </message>
    <message>
        <source>&amp;Pin Tab</source>
        <translation>Tab an&amp;heften</translation>
    </message>
    <message>
        <source>Un&amp;mute Tab</source>
        <translation>Tab laut&amp;schalten</translation>
    </message>
    <message>
        <source>&amp;Mute Tab</source>
        <translation>Tab stu&amp;mmschalten</translation>
    </message>
    <message>
        <source>Unload Tab</source>
        <translation>Tab entladen</translation>
    </message>
    <message>
        <source>Load Tab</source>
        <translation>Tab laden</translation>
    </message>
    <message>
        <source>Re&amp;load All Tabs</source>
        <translation>Alle Tabs neu &amp;laden</translation>
    </message>
    <message>
        <source>Close Ot&amp;her Tabs</source>
        <translation>Andere Tabs sc&amp;hließen</translation>
    </message>
    <message>
        <source>Close Tabs To The Right</source>
        <translation>Tabs rechts schließen</translation>
    </message>
    <message>
        <source>Close Tabs To The Left</source>
        <translation>Tabs links schließen</translation>
    </message>
    <message>
        <source>&amp;Close Tab</source>
        <translation>Tab &amp;schließen</translation>
    </message>
    <message>
        <source>Bookmark &amp;All Tabs</source>
        <translation>&amp;Alle Tabs als Lesezeichen</translation>
    </message>
    <message>
        <source>Close Tabs</source>
        <translation>Tabs schließen</translation>
    </message>
    <message>
        <source>Do you rally want to close other tabs?</source>
        <translation>Möchten Sie wirklich die anderen Tabs schließen?</translation>
    </message>
    <message>
        <source>Do you really want to close all tabs to right?</source>
        <translation>Möchten Sie wirklich alle Tabs rechts schließen?</translation>
    </message>
    <message>
        <source>Do you really want to close all tabs to left?</source>
        <translation>Möchten Sie wirklich alle Tabs links schließen?</translation>
    </message>
</context>
<context>
    <name>Kv::TabIcon</name>
    <message>
        <source>Unmut Tab</source>
        <translation>Tab lautschalten</translation>
    </message>
    <message>
        <source>Mute tab</source>
        <translation>Tab stummschalten</translation>
    </message>
</context>
<context>
    <name>Kv::TabWidget</name>
    <message>
        <source>New Tab</source>
        <translation>Neuer Tab</translation>
    </message>
    <message>
        <source>Closed tabs</source>
        <translation>Geschlossene Tabs</translation>
    </message>
    <message>
        <source>List of Tabs</source>
        <translation>Liste der Tabs</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Leer</translation>
    </message>
    <message>
        <source>Restore All Closed Tabs</source>
        <translation>Alle geschlossenen Tabs wiederherstellen</translation>
    </message>
    <message>
        <source>Clear List</source>
        <translation>Liste leeren</translation>
    </message>
</context>
<context>
    <name>Kv::TabbedWebView</name>
    <message>
        <source>Show so&amp;urce code</source>
        <translation>&amp;Quelltext anzeigen</translation>
    </message>
    <message>
        <source>Inspect Element</source>
        <translation>Element untersuchen</translation>
    </message>
</context>
<context>
    <name>Kv::TabsSpaceSplitter</name>
    <message>
        <source>Session</source>
        <translation>Sitzung</translation>
    </message>
</context>
<context>
    <name>Kv::TitleBar</name>
    <message>
        <source>Show Bookmarks Bar</source>
        <translation>Lesezeichenleiste anzeigen</translation>
    </message>
    <message>
        <source>Lock Toolbar</source>
        <translation>Werkzeugleiste sperren</translation>
    </message>
</context>
<context>
    <name>Kv::Updater</name>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>A new version of Kelvra is available (%1)! We advise you to download it.</source>
        <translation>Eine neue Version von Kelvra ist verfügbar (%1)! Wir empfehlen, sie herunterzuladen.</translation>
    </message>
</context>
<context>
    <name>Kv::WebConfigPage</name>
    <message>
        <source>Allow Pepper Plugins (Flash plugin)</source>
        <translation>Pepper-Plugins erlauben (Flash-Plugin)</translation>
    </message>
    <message>
        <source>Allow JavaScript</source>
        <translation>JavaScript erlauben</translation>
    </message>
    <message>
        <source>Include links in focus chain</source>
        <translation>Links in die Fokusreihenfolge aufnehmen</translation>
    </message>
    <message>
        <source>Enable XSS Auditing</source>
        <translation>XSS-Prüfung aktivieren</translation>
    </message>
    <message>
        <source>Animated scrolling</source>
        <translation>Animiertes Scrollen</translation>
    </message>
    <message>
        <source>Enable spatial navigation</source>
        <translation>Räumliche Navigation aktivieren</translation>
    </message>
    <message>
        <source>Mouse wheel scrolls</source>
        <translation>Das Mausrad scrollt</translation>
    </message>
    <message>
        <source>lines on page</source>
        <translation>Zeilen auf der Seite</translation>
    </message>
    <message>
        <source>Default zoom on pages: </source>
        <translation>Standard-Zoom der Seiten: </translation>
    </message>
</context>
<context>
    <name>Kv::WebPage</name>
    <message>
        <source>This page was not loaded</source>
        <translation>Diese Seite wurde nicht geladen</translation>
    </message>
    <message>
        <source>The manual proxy in the settings cannot be used. So that nothing goes out without it, Kelvra loads no page until it is corrected: choose a usable proxy or the system proxy configuration on the Proxy page of the preferences.</source>
        <translation>Der manuelle Proxy in den Einstellungen kann nicht verwendet werden. Damit nichts ohne ihn hinausgeht, lädt Kelvra keine Seite, bis er korrigiert ist: Wählen Sie auf der Seite „Proxy“ der Einstellungen einen verwendbaren Proxy oder die Proxy-Konfiguration des Systems.</translation>
    </message>
    <message>
        <source>JavaScript Confirm</source>
        <translation>JavaScript-Bestätigung</translation>
    </message>
    <message>
        <source>JavaScript Prompt</source>
        <translation>JavaScript-Eingabe</translation>
    </message>
    <message>
        <source>JavaScript Alert</source>
        <translation>JavaScript-Meldung</translation>
    </message>
    <message>
        <source>Prevent this page from creating additional dialogues box.</source>
        <translation>Diese Seite daran hindern, weitere Dialogfenster zu öffnen.</translation>
    </message>
    <message>
        <source>Kelvra is unable to process the &lt;b&gt;%1&lt;/b&gt; protocol. Do you want Kelvra to try to open the llink b&gt;%2%&lt;/b&gt; with an external application?</source>
        <translation>Kelvra kann das Protokoll &lt;b&gt;%1&lt;/b&gt; nicht verarbeiten. Soll Kelvra versuchen, den Link &lt;b&gt;%2&lt;/b&gt; mit einem externen Programm zu öffnen?</translation>
    </message>
    <message>
        <source>Request of an external protocol</source>
        <translation>Anfrage für ein externes Protokoll</translation>
    </message>
    <message>
        <source>Remember my action for this protocol</source>
        <translation>Meine Wahl für dieses Protokoll merken</translation>
    </message>
</context>
<context>
    <name>Kv::WebTab</name>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>%1 - Kelvra</source>
        <translation>%1 - Kelvra</translation>
    </message>
    <message>
        <source>Home Page</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>New Tab</source>
        <translation>Neuer Tab</translation>
    </message>
    <message>
        <source>Empty page</source>
        <translation>Leere Seite</translation>
    </message>
</context>
<context>
    <name>Kv::WebView</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Cut</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>E&amp;infügen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>S&amp;topp</translation>
    </message>
    <message>
        <source>No suggestions</source>
        <translation>Keine Vorschläge</translation>
    </message>
    <message>
        <source>Open link in new &amp;window</source>
        <translation>Link in neuem &amp;Fenster öffnen</translation>
    </message>
    <message>
        <source>B&amp;ookmark link</source>
        <translation>Link als Lese&amp;zeichen</translation>
    </message>
    <message>
        <source>&amp;Save link as...</source>
        <translation>Link &amp;speichern unter...</translation>
    </message>
    <message>
        <source>&amp;Copy link address</source>
        <translation>Link-Adresse &amp;kopieren</translation>
    </message>
    <message>
        <source>Show i&amp;mage</source>
        <translation>B&amp;ild anzeigen</translation>
    </message>
    <message>
        <source>Copy image</source>
        <translation>Bild kopieren</translation>
    </message>
    <message>
        <source>Copy image ad&amp;dress</source>
        <translation>Bild&amp;adresse kopieren</translation>
    </message>
    <message>
        <source>&amp;Save image as...</source>
        <translation>Bild &amp;speichern unter...</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Abspielen</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>Un&amp;mute</source>
        <translation>&amp;Ton an</translation>
    </message>
    <message>
        <source>&amp;Mute</source>
        <translation>&amp;Stumm</translation>
    </message>
    <message>
        <source>&amp;Copy media address</source>
        <translation>Medienadresse &amp;kopieren</translation>
    </message>
    <message>
        <source>Save media to &amp;disk</source>
        <translation>Medium auf Fest&amp;platte speichern</translation>
    </message>
    <message>
        <source>Dictionary</source>
        <translation>Wörterbuch</translation>
    </message>
    <message>
        <source>Go to &amp;web address</source>
        <translation>&amp;Webadresse aufrufen</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Vorwärts</translation>
    </message>
    <message>
        <source>Book&amp;mark page</source>
        <translation>Seite als Lese&amp;zeichen</translation>
    </message>
    <message>
        <source>&amp;Save page as...</source>
        <translation>Seite &amp;speichern unter...</translation>
    </message>
    <message>
        <source>&amp;Copy page link</source>
        <translation>Seitenlink &amp;kopieren</translation>
    </message>
    <message>
        <source>Select &amp;all</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Start after crash</source>
        <translation>Start nach einem Absturz</translation>
    </message>
    <message>
        <source>You are starting Kelvra after a crash. What would you like to do?</source>
        <translation>Sie starten Kelvra nach einem Absturz. Was möchten Sie tun?</translation>
    </message>
    <message>
        <source>Start New Session</source>
        <translation>Neue Sitzung starten</translation>
    </message>
    <message>
        <source>Restore Session</source>
        <translation>Sitzung wiederherstellen</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>This command need one argument!</source>
        <translation>Dieser Befehl braucht ein Argument!</translation>
    </message>
    <message>
        <source>The argument is unknow</source>
        <translation>Das Argument ist unbekannt</translation>
    </message>
    <message>
        <source>Cannot start new browser process for private browsing! </source>
        <translation>Für den privaten Modus kann kein neuer Browser-Prozess gestartet werden! </translation>
    </message>
</context>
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
    <message>
        <source>Kelvra: Damaged browsing data</source>
        <translation>Kelvra: Beschädigte Browserdaten</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>The browsing-data database (history, site icons, logins) could not be read. It was kept as:
%1
Nothing in it could be read; a new, empty one is used.</source>
        <translation>Die Datenbank der Browserdaten (Verlauf, Website-Symbole, Anmeldedaten) konnte nicht gelesen werden. Sie wurde aufbewahrt als:
%1
Nichts darin war lesbar; eine neue, leere wird verwendet.</translation>
    </message>
    <message>
        <source>The browsing-data database (history, site icons, logins) could not be read. It was kept as:
%1
What could still be read was carried over to a new one: %2.</source>
        <translation>Die Datenbank der Browserdaten (Verlauf, Website-Symbole, Anmeldedaten) konnte nicht gelesen werden. Sie wurde aufbewahrt als:
%1
Was noch lesbar war, wurde in eine neue übernommen: %2.</translation>
    </message>
    <message>
        <source>Kelvra: Start profile not found</source>
        <translation>Kelvra: Startprofil nicht gefunden</translation>
    </message>
    <message>
        <source>The start profile &quot;%1&quot; named in the profiles file did not exist; a new, empty profile of that name was made.
The other profiles: %2</source>
        <translation>Das in der Profildatei genannte Startprofil &quot;%1&quot; gab es nicht; ein neues, leeres Profil dieses Namens wurde angelegt.
Die anderen Profile: %2</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Some lines of the profiles file could not be read; the start profile was read from the others.</source>
        <translation>Einige Zeilen der Profildatei konnten nicht gelesen werden; das Startprofil wurde aus den übrigen gelesen.</translation>
    </message>
    <message>
        <source>The profiles file could not be read or names no usable start profile (the profiles: %1).</source>
        <translation>Die Profildatei konnte nicht gelesen werden oder nennt kein verwendbares Startprofil (die Profile: %1).</translation>
    </message>
    <message>
        <source>
The damaged file was kept as:
%1</source>
        <translation>
Die beschädigte Datei wurde aufbewahrt als:
%1</translation>
    </message>
    <message>
        <source>Kelvra: Damaged profiles file</source>
        <translation>Kelvra: Beschädigte Profildatei</translation>
    </message>
    <message>
        <source>
Kelvra started with the profile &quot;%1&quot;.</source>
        <translation>
Kelvra wurde mit dem Profil &quot;%1&quot; gestartet.</translation>
    </message>
    <message>
        <source>Kelvra: Profile cannot be opened</source>
        <translation>Kelvra: Profil kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>The start profile &quot;%1&quot; named in the profiles file cannot be opened: its folder cannot be made (%2).
%3
Kelvra started with the profile &quot;%4&quot;.</source>
        <translation>Das in der Profildatei genannte Startprofil &quot;%1&quot; kann nicht geöffnet werden: sein Ordner kann nicht angelegt werden (%2).
%3
Kelvra wurde mit dem Profil &quot;%4&quot; gestartet.</translation>
    </message>
</context>
<context>
    <name>SingleApplication</name>
    <message>
        <source>Kelvra: Cannot start</source>
        <translation>Kelvra: Start nicht möglich</translation>
    </message>
    <message>
        <source>Kelvra cannot start: the files through which one start of Kelvra finds another cannot be made in the folder &quot;%1&quot; (%2).
Start Kelvra with the variable TMPDIR naming a folder of your own that you can write to, for example:
TMPDIR=&quot;$HOME/tmp&quot; kelvra</source>
        <translation>Kelvra kann nicht starten: Die Dateien, über die ein Start von Kelvra einen anderen findet, können im Ordner &quot;%1&quot; nicht angelegt werden (%2).
Starten Sie Kelvra mit der Variablen TMPDIR, die einen eigenen Ordner nennt, in den Sie schreiben können, zum Beispiel:
TMPDIR=&quot;$HOME/tmp&quot; kelvra</translation>
    </message>
</context>
</TS>
