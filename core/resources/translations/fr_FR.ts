<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Kv::ADB::CustomList</name>
    <message>
        <source>Custom Rules</source>
        <translation>Règles personnalisées</translation>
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
        <translation>Abonnement AdBlock</translation>
    </message>
    <message>
        <source>Do you want to add &lt;b&gt;%1&lt;/b&gt; subscription?</source>
        <translation>Voulez-vous ajouter l&apos;abonnement &lt;b&gt;%1&lt;/b&gt; ?</translation>
    </message>
</context>
<context>
    <name>Kv::ADB::Subscription</name>
    <message>
        <source>Cannot load subscription!</source>
        <translation>Impossible de charger l&apos;abonnement !</translation>
    </message>
</context>
<context>
    <name>Kv::ADB::SubscriptionDialog</name>
    <message>
        <source>Add Subscription</source>
        <translation>Ajouter un abonnement</translation>
    </message>
    <message>
        <source>Other...</source>
        <translation>Autre...</translation>
    </message>
    <message>
        <source>Add new subscription to AdBlock:</source>
        <translation>Ajouter un nouvel abonnement à AdBlock :</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titre :</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse :</translation>
    </message>
</context>
<context>
    <name>Kv::ADB::TreeWidget</name>
    <message>
        <source>Add Custom Rule</source>
        <translation>Ajouter une règle personnalisée</translation>
    </message>
    <message>
        <source>Please write your rule here:</source>
        <translation>Veuillez écrire votre règle ici :</translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation>Ajouter une règle</translation>
    </message>
    <message>
        <source>Remove Rule</source>
        <translation>Supprimer la règle</translation>
    </message>
    <message>
        <source>%1 (recently updated</source>
        <translation>%1 (mis à jour récemment</translation>
    </message>
    <message>
        <source>%1 (Error: %2)</source>
        <translation>%1 (erreur : %2)</translation>
    </message>
</context>
<context>
    <name>Kv::AboutDialog</name>
    <message>
        <source>About Kelvra</source>
        <translation>À propos de Kelvra</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Kelvra %1 (Qt %2)&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Kelvra is a web browser built around tab spaces: every window holds a grid of independent tab areas, each with its own tabs, home page, side bar and closed tabs, so that several tasks live side by side.&lt;/p&gt;&lt;p&gt;Made by the Kelvra developers and contributors, on the Qt toolkit and its web engine.&lt;/p&gt;&lt;p&gt;Contact: through the project&apos;s chat server (main menu, Discord Server).&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Kelvra %1 (Qt %2)&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Kelvra est un navigateur web construit autour des espaces d&apos;onglets : chaque fenêtre contient une grille de zones d&apos;onglets indépendantes, chacune avec ses propres onglets, sa page d&apos;accueil, son panneau latéral et ses onglets fermés, pour que plusieurs tâches vivent côte à côte.&lt;/p&gt;&lt;p&gt;Réalisé par les développeurs et contributeurs de Kelvra, avec la boîte à outils Qt et son moteur web.&lt;/p&gt;&lt;p&gt;Contact : par le serveur de discussion du projet (menu principal, serveur Discord).&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Our partners</source>
        <translation>Nos partenaires</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>What&apos;s Kelvra</source>
        <translation>Qu&apos;est-ce que Kelvra</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
</context>
<context>
    <name>Kv::AdBlockPage</name>
    <message>
        <source>Enable AdBlock (Be aware, it is an experimental version!)</source>
        <translation>Activer AdBlock (attention, c&apos;est une version expérimentale !)</translation>
    </message>
    <message>
        <source>Use the limited EasyList (leave out third-party adverts)</source>
        <translation>Utiliser l&apos;EasyList limitée (sans les publicités tierces)</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Rechercher...</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>AdBlock</source>
        <translation>AdBlock</translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation>Ajouter une règle</translation>
    </message>
    <message>
        <source>Remove Rule</source>
        <translation>Supprimer la règle</translation>
    </message>
    <message>
        <source>Add Subscription</source>
        <translation>Ajouter un abonnement</translation>
    </message>
    <message>
        <source>Remove Subscription</source>
        <translation>Supprimer l&apos;abonnement</translation>
    </message>
    <message>
        <source>Update Subscription</source>
        <translation>Mettre à jour l&apos;abonnement</translation>
    </message>
    <message>
        <source>Learn about writing rules...</source>
        <translation>En savoir plus sur l&apos;écriture des règles...</translation>
    </message>
</context>
<context>
    <name>Kv::AddressBar</name>
    <message>
        <source>Reload</source>
        <translation>Recharger</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Charger</translation>
    </message>
    <message>
        <source>Enter a search or an address</source>
        <translation>Saisissez une recherche ou une adresse</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Show information about this page</source>
        <translation>Afficher les informations sur cette page</translation>
    </message>
</context>
<context>
    <name>Kv::AddressBarCompleterDelegate</name>
    <message>
        <source>Visit</source>
        <translation>Visiter</translation>
    </message>
    <message>
        <source>Search with your search engine</source>
        <translation>Rechercher avec votre moteur de recherche</translation>
    </message>
    <message>
        <source>Switch to tab</source>
        <translation>Aller à l&apos;onglet</translation>
    </message>
</context>
<context>
    <name>Kv::AesInterface</name>
    <message>
        <source>Warning!</source>
        <translation>Attention !</translation>
    </message>
    <message>
        <source>Datas have been encrypted with a newer version of Kelvra. Please install the latest version!</source>
        <translation>Les données ont été chiffrées par une version plus récente de Kelvra. Veuillez installer la dernière version !</translation>
    </message>
</context>
<context>
    <name>Kv::AppearancePage</name>
    <message>
        <source>Themes</source>
        <translation>Thèmes</translation>
    </message>
    <message>
        <source>License</source>
        <translation>Licence</translation>
    </message>
    <message>
        <source>&lt;b&gt;Name: &lt;/b&gt;</source>
        <translation>&lt;b&gt;Nom : &lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Author: &lt;/b&gt;</source>
        <translation>&lt;b&gt;Auteur : &lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Description: &lt;/b&gt;</source>
        <translation>&lt;b&gt;Description : &lt;/b&gt;</translation>
    </message>
    <message>
        <source>Add a Theme</source>
        <translation>Ajouter un thème</translation>
    </message>
    <message>
        <source>Open Gallery</source>
        <translation>Ouvrir la galerie</translation>
    </message>
    <message>
        <source>Theme colors (might not work on every themes)</source>
        <translation>Couleurs du thème (peuvent ne pas fonctionner avec tous les thèmes)</translation>
    </message>
    <message>
        <source>Main Color</source>
        <translation>Couleur principale</translation>
    </message>
    <message>
        <source>Second Color</source>
        <translation>Couleur secondaire</translation>
    </message>
    <message>
        <source>Accent Color</source>
        <translation>Couleur d&apos;accentuation</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>Couleur du texte</translation>
    </message>
    <message>
        <source>Fully load theme (otherwise it will only load theme&apos;s icons)</source>
        <translation>Charger le thème entier (sinon seules ses icônes sont chargées)</translation>
    </message>
    <message>
        <source>Use real toolbar instead of floating button</source>
        <translation>Utiliser une vraie barre d&apos;outils au lieu du bouton flottant</translation>
    </message>
    <message>
        <source>Hide bookmarks and history action in the navigation tool bar by default</source>
        <translation>Masquer par défaut les actions favoris et historique dans la barre de navigation</translation>
    </message>
    <message>
        <source>Floating button automatically move to focused tabs space</source>
        <translation>Le bouton flottant se déplace automatiquement vers l&apos;espace d&apos;onglets actif</translation>
    </message>
    <message>
        <source>Visually show active tabs space with borders</source>
        <translation>Montrer l&apos;espace d&apos;onglets actif par une bordure</translation>
    </message>
    <message>
        <source>Tabs spaces padding (in px)</source>
        <translation>Marge des espaces d&apos;onglets (en px)</translation>
    </message>
    <message>
        <source>Repeate the background if the picture is too small</source>
        <translation>Répéter l&apos;arrière-plan si l&apos;image est trop petite</translation>
    </message>
    <message>
        <source>Background: </source>
        <translation>Arrière-plan : </translation>
    </message>
    <message>
        <source>Background blur filter radius (in px)</source>
        <translation>Rayon du flou d&apos;arrière-plan (en px)</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Avancé</translation>
    </message>
    <message>
        <source>Tabs spaces padding (%1px)</source>
        <translation>Marge des espaces d&apos;onglets (%1px)</translation>
    </message>
    <message>
        <source>Background blur filter radius (%1px)</source>
        <translation>Rayon du flou d&apos;arrière-plan (%1px)</translation>
    </message>
    <message>
        <source>Choose background</source>
        <translation>Choisir l&apos;arrière-plan</translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation>Indisponible</translation>
    </message>
    <message>
        <source>The gallery is currently unavailable.</source>
        <translation>La galerie est actuellement indisponible.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Can&apos;t decompile theme... Be sure compiler is with Kelvra main exe, else move it manually or update/reinstall the browser.</source>
        <translation>Impossible de décompiler le thème... Vérifiez que le compilateur se trouve à côté du programme Kelvra, sinon déplacez-le à la main ou mettez à jour/réinstallez le navigateur.</translation>
    </message>
    <message>
        <source>Open a theme</source>
        <translation>Ouvrir un thème</translation>
    </message>
    <message>
        <source>The file name of this theme package gives the theme no name.</source>
        <translation>Le nom de fichier de ce paquet de thème ne donne aucun nom au thème.</translation>
    </message>
    <message>
        <source>Theme exist</source>
        <translation>Le thème existe</translation>
    </message>
    <message>
        <source>The theme already exist and is going to be update with the new version.</source>
        <translation>Le thème existe déjà et va être mis à jour avec la nouvelle version.</translation>
    </message>
    <message>
        <source>Select a color</source>
        <translation>Choisir une couleur</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Be aware, if you only load theme&apos;s icons, floating button will disappear. You should disable floating button when you don&apos;t load full theme.</source>
        <translation>Attention : si vous ne chargez que les icônes du thème, le bouton flottant disparaîtra. Désactivez le bouton flottant si vous ne chargez pas le thème entier.</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg)</source>
        <translation>Images (*.png *.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>Themes (*.kvthm)</source>
        <translation>Thèmes (*.kvthm)</translation>
    </message>
    <message>
        <source>Theme successfully decompiled</source>
        <translation>Thème décompilé avec succès</translation>
    </message>
</context>
<context>
    <name>Kv::Application</name>
    <message>
        <source>Kelvra: Proxy cannot be used</source>
        <translation>Kelvra : le proxy ne peut pas être utilisé</translation>
    </message>
    <message>
        <source>The manual proxy in the settings (host &quot;%1&quot;, port %2) cannot be used. So that nothing goes out without it, Kelvra loads no page until it is corrected: choose a usable proxy or the system proxy configuration on the Proxy page of the preferences.</source>
        <translation>Le proxy manuel des paramètres (hôte « %1 », port %2) ne peut pas être utilisé. Pour que rien ne sorte sans lui, Kelvra ne charge aucune page tant qu’il n’est pas corrigé : choisissez un proxy utilisable ou la configuration proxy du système dans la page Proxy des préférences.</translation>
    </message>
    <message>
        <source>The manual proxy in the settings (type &quot;%1&quot;, host &quot;%2&quot;, port %3) cannot be used. So that nothing goes out without it, Kelvra loads no page until it is corrected: choose a usable proxy or the system proxy configuration on the Proxy page of the preferences.</source>
        <translation>Le proxy manuel des paramètres (type « %1 », hôte « %2 », port %3) ne peut pas être utilisé. Pour que rien ne sorte sans lui, Kelvra ne charge aucune page tant qu’il n’est pas corrigé : choisissez un proxy utilisable ou la configuration proxy du système dans la page Proxy des préférences.</translation>
    </message>
    <message>
        <source>The profile &quot;%1&quot; is already in use by another Kelvra process (%2). Close that process, or start with another profile (--profile NAME).</source>
        <translation>Le profil « %1 » est déjà utilisé par un autre processus Kelvra (%2). Fermez ce processus ou démarrez avec un autre profil (--profile NOM).</translation>
    </message>
    <message>
        <source>Kelvra: Profile in use</source>
        <translation>Kelvra : profil en cours d&apos;utilisation</translation>
    </message>
    <message>
        <source>Kelvra: Damaged settings</source>
        <translation>Kelvra : paramètres endommagés</translation>
    </message>
    <message>
        <source>Some lines of the settings file could not be read; the other settings are kept. The damaged file was kept as:
%1</source>
        <translation>Certaines lignes du fichier de paramètres n&apos;ont pas pu être lues ; les autres paramètres sont conservés. Le fichier endommagé a été gardé sous :
%1</translation>
    </message>
    <message>
        <source>The settings file could not be read; the defaults are used. It was kept as:
%1</source>
        <translation>Le fichier de paramètres n&apos;a pas pu être lu ; les valeurs par défaut sont utilisées. Il a été gardé sous :
%1</translation>
    </message>
    <message>
        <source>Kelvra: Damaged session</source>
        <translation>Kelvra : session endommagée</translation>
    </message>
    <message>
        <source>The last session could not be read whole. What could be read was restored; the damaged file was kept as:
%1</source>
        <translation>La dernière session n&apos;a pas pu être lue entièrement. Ce qui a pu être lu a été restauré ; le fichier endommagé a été gardé sous :
%1</translation>
    </message>
    <message>
        <source>Kelvra: Session not restored</source>
        <translation>Kelvra : session non restaurée</translation>
    </message>
    <message numerus="yes">
        <source>A session of %n tab(s) was not restored at an earlier start and was kept as:
%1
Open it now?</source>
        <translation>
            <numerusform>Une session de %n onglet n&apos;a pas été restaurée lors d&apos;un démarrage précédent et a été gardée sous :
%1
L&apos;ouvrir maintenant ?</numerusform>
            <numerusform>Une session de %n onglets n&apos;a pas été restaurée lors d&apos;un démarrage précédent et a été gardée sous :
%1
L&apos;ouvrir maintenant ?</numerusform>
        </translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>Ouvrir la session</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Abandonner</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Pas maintenant</translation>
    </message>
    <message>
        <source>the name is no plain folder name (it may not start with a dot, nor hold a slash, a backslash, a control character or a character the file system cannot keep)</source>
        <translation>le nom n’est pas un simple nom de dossier (il ne peut pas commencer par un point, ni contenir une barre oblique, une barre oblique inverse, un caractère de contrôle ou un caractère que le système de fichiers ne peut pas garder)</translation>
    </message>
    <message>
        <source>its folder cannot be made (%1)</source>
        <translation>son dossier ne peut pas être créé (%1)</translation>
    </message>
    <message>
        <source>The profile &quot;%1&quot; cannot be opened: %2.
%3
Start with another profile (--profile NAME).</source>
        <translation>Le profil « %1 » ne peut pas être ouvert : %2.
%3
Démarrez avec un autre profil (--profile NOM).</translation>
    </message>
    <message>
        <source>Kelvra: Profile cannot be opened</source>
        <translation>Kelvra : le profil ne peut pas être ouvert</translation>
    </message>
    <message>
        <source>no lock file can be made in its folder</source>
        <translation>aucun fichier de verrou ne peut être créé dans son dossier</translation>
    </message>
    <message>
        <source>Some lines of the settings file could not be read, and the lines that could were not written back (%1). This run goes by them; the file stays as it was until they can be.</source>
        <translation>Certaines lignes du fichier de paramètres n&apos;ont pas pu être lues, et les lignes lisibles n&apos;ont pas pu être réécrites (%1). Cette session s&apos;en tient à elles ; le fichier reste tel quel jusqu&apos;à ce qu&apos;elles puissent l&apos;être.</translation>
    </message>
    <message>
        <source>The settings file could not be read, nor replaced (%1); the defaults are used for this run.</source>
        <translation>Le fichier de paramètres n&apos;a pu être ni lu ni remplacé (%1) ; les valeurs par défaut sont utilisées pour cette session.</translation>
    </message>
    <message>
        <source>The settings file could not be read (%1), so the proxy it names is not known. So that nothing goes out without it, Kelvra loads no page until a proxy or the system proxy configuration is saved on the Proxy page of the preferences.</source>
        <translation>Le fichier de paramètres n’a pas pu être lu (%1) ; le proxy qu’il désigne n’est donc pas connu. Pour que rien ne sorte sans lui, Kelvra ne charge aucune page tant qu’un proxy ou la configuration proxy du système n’est pas enregistré dans la page Proxy des préférences.</translation>
    </message>
    <message>
        <source>Lines of the proxy settings could not be read, or not as the Proxy page writes them, so the proxy (host &quot;%1&quot;, port %2, as far as they read) is not known for sure. So that nothing goes out without it, Kelvra loads no page until it is saved again: check it, or choose the system proxy configuration, on the Proxy page of the preferences.</source>
        <translation>Des lignes des paramètres du proxy n’ont pas pu être lues, ou pas telles que la page Proxy les écrit ; le proxy (hôte « %1 », port %2, pour autant qu’elles se lisent) n’est donc pas connu avec certitude. Pour que rien ne sorte sans lui, Kelvra ne charge aucune page tant qu’il n’est pas enregistré de nouveau : vérifiez-le, ou choisissez la configuration proxy du système, dans la page Proxy des préférences.</translation>
    </message>
</context>
<context>
    <name>Kv::AskMasterPasswordDialog</name>
    <message>
        <source>Permission is required, please enter Master Password:</source>
        <translation>Autorisation requise, veuillez saisir le mot de passe principal :</translation>
    </message>
    <message>
        <source>Entered password is wrong</source>
        <translation>Le mot de passe saisi est incorrect</translation>
    </message>
</context>
<context>
    <name>Kv::AutoFill</name>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>You can&apos;t export password yet</source>
        <translation>Vous ne pouvez pas encore exporter les mots de passe</translation>
    </message>
    <message>
        <source>You can&apos;t import password yet</source>
        <translation>Vous ne pouvez pas encore importer les mots de passe</translation>
    </message>
    <message>
        <source>Database (encrypted)</source>
        <translation>Base de données (chiffrée)</translation>
    </message>
    <message>
        <source>Database (plaintext)</source>
        <translation>Base de données (texte en clair)</translation>
    </message>
</context>
<context>
    <name>Kv::AutoFillIcon</name>
    <message>
        <source>Choose username to login</source>
        <translation>Choisissez le nom d&apos;utilisateur pour vous connecter</translation>
    </message>
</context>
<context>
    <name>Kv::AutoFillManager</name>
    <message>
        <source>Passwords are stored in: </source>
        <translation>Les mots de passe sont enregistrés dans : </translation>
    </message>
    <message>
        <source>Change backend</source>
        <translation>Changer de stockage</translation>
    </message>
    <message>
        <source>Backend options</source>
        <translation>Options du stockage</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Serveur</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Passwords</source>
        <translation>Mots de passe</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Remove all</source>
        <translation>Tout supprimer</translation>
    </message>
    <message>
        <source>Show Passwords</source>
        <translation>Afficher les mots de passe</translation>
    </message>
    <message>
        <source>Remove All</source>
        <translation>Tout supprimer</translation>
    </message>
    <message>
        <source>Exceptions</source>
        <translation>Exceptions</translation>
    </message>
    <message>
        <source>Change backend...</source>
        <translation>Changer de stockage...</translation>
    </message>
    <message>
        <source>Change backend:</source>
        <translation>Changer de stockage :</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all passwords on your computer?</source>
        <translation>Voulez-vous vraiment supprimer tous les mots de passe de votre ordinateur ?</translation>
    </message>
    <message>
        <source>Edit password</source>
        <translation>Modifier le mot de passe</translation>
    </message>
    <message>
        <source>Change password:</source>
        <translation>Changer le mot de passe :</translation>
    </message>
    <message>
        <source>Are you sure that you want to show all passwords?</source>
        <translation>Voulez-vous vraiment afficher tous les mots de passe ?</translation>
    </message>
    <message>
        <source>Hide Passwords</source>
        <translation>Masquer les mots de passe</translation>
    </message>
    <message>
        <source>Copy Username</source>
        <translation>Copier le nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Copy Password</source>
        <translation>Copier le mot de passe</translation>
    </message>
    <message>
        <source>Edit Password</source>
        <translation>Modifier le mot de passe</translation>
    </message>
    <message>
        <source>Import and Export</source>
        <translation>Importation et exportation</translation>
    </message>
    <message>
        <source>Import Passwords from File...</source>
        <translation>Importer les mots de passe depuis un fichier...</translation>
    </message>
    <message>
        <source>Export Passwords to File...</source>
        <translation>Exporter les mots de passe vers un fichier...</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>You can&apos;t import password yet</source>
        <translation>Vous ne pouvez pas encore importer les mots de passe</translation>
    </message>
    <message>
        <source>You can&apos;t export password yet</source>
        <translation>Vous ne pouvez pas encore exporter les mots de passe</translation>
    </message>
</context>
<context>
    <name>Kv::AutoFillNotification</name>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Remember</source>
        <translation>Retenir</translation>
    </message>
    <message>
        <source>Never For This Site</source>
        <translation>Jamais pour ce site</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Pas maintenant</translation>
    </message>
    <message>
        <source>on %1</source>
        <translation>sur %1</translation>
    </message>
    <message>
        <source>for &lt;b&gt;%1&lt;/b&gt;</source>
        <translation>pour &lt;b&gt;%1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Do you want Kelvra to update saved password %1?</source>
        <translation>Voulez-vous que Kelvra mette à jour le mot de passe enregistré %1 ?</translation>
    </message>
    <message>
        <source>Do you want Kelvra to remember the password %1 %2?</source>
        <translation>Voulez-vous que Kelvra retienne le mot de passe %1 %2 ?</translation>
    </message>
</context>
<context>
    <name>Kv::AutoFillWidget</name>
    <message>
        <source>Login as:</source>
        <translation>Se connecter en tant que :</translation>
    </message>
</context>
<context>
    <name>Kv::Bookmarks</name>
    <message>
        <source>Bookmarks Toolbar</source>
        <translation>Barre personnelle</translation>
    </message>
    <message>
        <source>Bookmarks located in Bookmarks Toolbar</source>
        <translation>Marque-pages de la barre personnelle</translation>
    </message>
    <message>
        <source>Bookmarks menu</source>
        <translation>Menu des marque-pages</translation>
    </message>
    <message>
        <source>Bookmarks located in Bookmarks Menu</source>
        <translation>Marque-pages du menu des marque-pages</translation>
    </message>
    <message>
        <source>Unsorted Bookmarks</source>
        <translation>Marque-pages non classés</translation>
    </message>
    <message>
        <source>All other Bookmarks</source>
        <translation>Tous les autres marque-pages</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Vide</translation>
    </message>
    <message>
        <source>Add New Bookmark</source>
        <translation>Ajouter un marque-page</translation>
    </message>
    <message>
        <source>Choose name and location of this bookmark.</source>
        <translation>Choisissez le nom et l&apos;emplacement de ce marque-page.</translation>
    </message>
    <message>
        <source>Bookmark All Tabs</source>
        <translation>Marquer tous les onglets</translation>
    </message>
    <message>
        <source>Choose folder for bookmarks:</source>
        <translation>Choisissez le dossier des marque-pages :</translation>
    </message>
    <message>
        <source>Edit Bookmark</source>
        <translation>Modifier le marque-page</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titre :</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse :</translation>
    </message>
    <message>
        <source>Keyword:</source>
        <translation>Mot-clé :</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Description :</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Are you sure you want to open all bookmarks from &apos;%1&apos; folder in tabs?</source>
        <translation>Voulez-vous vraiment ouvrir dans des onglets tous les marque-pages du dossier « %1 » ?</translation>
    </message>
    <message>
        <source>Kelvra: Damaged bookmarks</source>
        <translation>Kelvra : marque-pages endommagés</translation>
    </message>
    <message>
        <source>The bookmarks file could not be read; the default bookmarks are shown and changes to them in private windows are not saved. The file is left as it is:
%1</source>
        <translation>Le fichier des marque-pages n&apos;a pas pu être lu ; les marque-pages par défaut sont affichés et leurs modifications dans les fenêtres privées ne sont pas enregistrées. Le fichier reste tel quel :
%1</translation>
    </message>
    <message>
        <source>The bookmarks file could not be read; the default bookmarks are shown. The damaged file was kept as:
%1</source>
        <translation>Le fichier des marque-pages n&apos;a pas pu être lu ; les marque-pages par défaut sont affichés. Le fichier endommagé a été gardé sous :
%1</translation>
    </message>
    <message>
        <source>The bookmarks file could not be read, nor copied aside; the default bookmarks are shown and changes to them are not saved. The file is left as it is:
%1</source>
        <translation>Le fichier des marque-pages n&apos;a pu être ni lu ni mis de côté ; les marque-pages par défaut sont affichés et leurs modifications ne sont pas enregistrées. Le fichier reste tel quel :
%1</translation>
    </message>
    <message>
        <source>The lock file beside it could not be written.</source>
        <translation>Le fichier de verrou à côté n&apos;a pas pu être écrit.</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksExportDialog</name>
    <message>
        <source>Bookmarks Exporter</source>
        <translation>Exportation des marque-pages</translation>
    </message>
    <message>
        <source>Export Bookmarks</source>
        <translation>Exporter les marque-pages</translation>
    </message>
    <message>
        <source>Export options</source>
        <translation>Options d&apos;exportation</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format :</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Choisir...</translation>
    </message>
    <message>
        <source>Output File:</source>
        <translation>Fichier de sortie :</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Erreur !</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksFoldersMenu</name>
    <message>
        <source>Choose %1</source>
        <translation>Choisir %1</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksImportDialog</name>
    <message>
        <source>Import Bookmarks</source>
        <translation>Importer des marque-pages</translation>
    </message>
    <message>
        <source>&lt;b&gt;Import Bookmarks&lt;/b&gt;</source>
        <translation>&lt;b&gt;Importer des marque-pages&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Choose from which you want to import bookmarks</source>
        <translation>Choisissez d&apos;où importer les marque-pages</translation>
    </message>
    <message>
        <source>Html file</source>
        <translation>Fichier HTML</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Choisir...</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>&lt;b&gt;Importing from %1&lt;/b&gt;</source>
        <translation>&lt;b&gt;Importation depuis %1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Erreur !</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Terminer</translation>
    </message>
    <message>
        <source>No bookmarks were found.</source>
        <translation>Aucun marque-page n&apos;a été trouvé.</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksImporter</name>
    <message>
        <source>Unable to open file.</source>
        <translation>Impossible d&apos;ouvrir le fichier.</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksManager</name>
    <message>
        <source>Bookmarks</source>
        <translation>Marque-pages</translation>
    </message>
    <message>
        <source>Import Bookmarks...</source>
        <translation>Importer des marque-pages...</translation>
    </message>
    <message>
        <source>Export Bookmarks...</source>
        <translation>Exporter les marque-pages...</translation>
    </message>
    <message>
        <source>Import and export</source>
        <translation>Importation et exportation</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Rechercher...</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse :</translation>
    </message>
    <message>
        <source>Keyword:</source>
        <translation>Mot-clé :</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titre :</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Description :</translation>
    </message>
    <message>
        <source>Open in new tab</source>
        <translation>Ouvrir dans un nouvel onglet</translation>
    </message>
    <message>
        <source>Open in new window</source>
        <translation>Ouvrir dans une nouvelle fenêtre</translation>
    </message>
    <message>
        <source>Open in new private window</source>
        <translation>Ouvrir dans une nouvelle fenêtre privée</translation>
    </message>
    <message>
        <source>New Bookmark</source>
        <translation>Nouveau marque-page</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Nouveau dossier</translation>
    </message>
    <message>
        <source>New Separator</source>
        <translation>Nouveau séparateur</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksMenu</name>
    <message>
        <source>&amp;Bookmarks</source>
        <translation>&amp;Marque-pages</translation>
    </message>
    <message>
        <source>Bookmark &amp;This Page</source>
        <translation>Marquer &amp;cette page</translation>
    </message>
    <message>
        <source>Bookmark &amp;All Tabs</source>
        <translation>Marquer &amp;tous les onglets</translation>
    </message>
    <message>
        <source>Organize &amp;Bookmarks</source>
        <translation>&amp;Organiser les marque-pages</translation>
    </message>
</context>
<context>
    <name>Kv::BookmarksModel</name>
    <message>
        <source>Title</source>
        <translation>Titre</translation>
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
        <translation>Marque-pages</translation>
    </message>
    <message>
        <source>Open in new tab</source>
        <translation>Ouvrir dans un nouvel onglet</translation>
    </message>
    <message>
        <source>Open in new window</source>
        <translation>Ouvrir dans une nouvelle fenêtre</translation>
    </message>
    <message>
        <source>Open in new private window</source>
        <translation>Ouvrir dans une nouvelle fenêtre privée</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Show Only Icons</source>
        <translation>Afficher seulement les icônes</translation>
    </message>
    <message>
        <source>Show Only Text</source>
        <translation>Afficher seulement le texte</translation>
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
    <message>
        <source>Restore Closed Tab</source>
        <translation>Rouvrir l&apos;onglet fermé</translation>
    </message>
    <message>
        <source>%1 - Kelvra</source>
        <translation>%1 - Kelvra</translation>
    </message>
    <message>
        <source>Go Forward</source>
        <translation>Avancer</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>Reculer</translation>
    </message>
    <message>
        <source>Go Home</source>
        <translation>Aller à l&apos;accueil</translation>
    </message>
    <message>
        <source>Add Bookmark</source>
        <translation>Ajouter un marque-page</translation>
    </message>
    <message>
        <source>Show all Bookmarks</source>
        <translation>Afficher tous les marque-pages</translation>
    </message>
    <message>
        <source>Show History</source>
        <translation>Afficher l&apos;historique</translation>
    </message>
    <message>
        <source>Open New Window</source>
        <translation>Ouvrir une nouvelle fenêtre</translation>
    </message>
    <message>
        <source>Open New Tab</source>
        <translation>Ouvrir un nouvel onglet</translation>
    </message>
    <message>
        <source>Close Tab</source>
        <translation>Fermer l&apos;onglet</translation>
    </message>
</context>
<context>
    <name>Kv::CertificateInformation</name>
    <message>
        <source>&lt;not set in certificate&gt;</source>
        <translation>&lt;non indiqué dans le certificat&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Issued To&lt;/b&gt;</source>
        <translation>&lt;b&gt;Délivré à&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Common Name (CN):</source>
        <translation>Nom commun (CN) :</translation>
    </message>
    <message>
        <source>Organization (O):</source>
        <translation>Organisation (O) :</translation>
    </message>
    <message>
        <source>Organizational Unit (OU):</source>
        <translation>Unité d&apos;organisation (OU) :</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>Numéro de série :</translation>
    </message>
    <message>
        <source>&lt;b&gt;Issued By&lt;/b&gt;</source>
        <translation>&lt;b&gt;Délivré par&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Validity&lt;/b&gt;</source>
        <translation>&lt;b&gt;Validité&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Issued On:</source>
        <translation>Délivré le :</translation>
    </message>
    <message>
        <source>Expires On:</source>
        <translation>Expire le :</translation>
    </message>
</context>
<context>
    <name>Kv::ChromeImporter</name>
    <message>
        <source>Google Chrome stores its bookmarks in &lt;b&gt;Bookmarks&lt;/b&gt; text file. This file is usually located in</source>
        <translation>Google Chrome enregistre ses marque-pages dans le fichier texte &lt;b&gt;Bookmarks&lt;/b&gt;. Ce fichier se trouve d&apos;habitude dans</translation>
    </message>
    <message>
        <source>Choose file...</source>
        <translation>Choisir un fichier...</translation>
    </message>
    <message>
        <source>Cannot parse JSON file!</source>
        <translation>Impossible d&apos;analyser le fichier JSON !</translation>
    </message>
    <message>
        <source>Bookmarks (Bookmarks)</source>
        <translation>Marque-pages (Bookmarks)</translation>
    </message>
</context>
<context>
    <name>Kv::ClearButton</name>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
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
        <translation>Rechercher :</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>These cookies are stored on your computer:</source>
        <translation>Ces cookies sont enregistrés sur votre ordinateur :</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Serveur</translation>
    </message>
    <message>
        <source>Cookie name</source>
        <translation>Nom du cookie</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom :</translation>
    </message>
    <message>
        <source>Value:</source>
        <translation>Valeur :</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Serveur :</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Chemin :</translation>
    </message>
    <message>
        <source>Secure:</source>
        <translation>Sécurisé :</translation>
    </message>
    <message>
        <source>Expiration:</source>
        <translation>Expiration :</translation>
    </message>
    <message>
        <source>Remove all cookies</source>
        <translation>Supprimer tous les cookies</translation>
    </message>
    <message>
        <source>Remove cookies</source>
        <translation>Supprimer les cookies</translation>
    </message>
    <message>
        <source>Stored Cookie</source>
        <translation>Cookie enregistré</translation>
    </message>
    <message>
        <source>&lt;b&gt;Cookie whitelist&lt;/b&gt;</source>
        <translation>&lt;b&gt;Liste blanche des cookies&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Cookies from these servers will ALWAYS be accepted (even if you have disabled saving cookies)</source>
        <translation>Les cookies de ces serveurs seront TOUJOURS acceptés (même si vous avez désactivé l&apos;enregistrement des cookies)</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>&lt;b&gt;Cookie blacklist&lt;/b&gt;</source>
        <translation>&lt;b&gt;Liste noire des cookies&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Cookie Filtering</source>
        <translation>Filtrage des cookies</translation>
    </message>
    <message>
        <source>&lt;b&gt;Cookie Settings&lt;/b&gt;</source>
        <translation>&lt;b&gt;Paramètres des cookies&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Allow storing of cookies</source>
        <translation>Autoriser l&apos;enregistrement des cookies</translation>
    </message>
    <message>
        <source>Filter tracking cookies</source>
        <translation>Filtrer les cookies de pistage</translation>
    </message>
    <message>
        <source>Filter 3rd party cookies</source>
        <translation>Filtrer les cookies tiers</translation>
    </message>
    <message>
        <source>Delete cookies on close</source>
        <translation>Supprimer les cookies à la fermeture</translation>
    </message>
    <message>
        <source>&lt;cookie not selected&gt;</source>
        <translation>&lt;aucun cookie sélectionné&gt;</translation>
    </message>
    <message>
        <source>Secure only</source>
        <translation>Sécurisées uniquement</translation>
    </message>
    <message>
        <source>All connections</source>
        <translation>Toutes les connexions</translation>
    </message>
    <message>
        <source>Session cookie</source>
        <translation>Cookie de session</translation>
    </message>
    <message>
        <source>Remove cookie</source>
        <translation>Supprimer le cookie</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all cookies on your computer?</source>
        <translation>Voulez-vous vraiment supprimer tous les cookies de votre ordinateur ?</translation>
    </message>
    <message>
        <source>Add to whitelist</source>
        <translation>Ajouter à la liste blanche</translation>
    </message>
    <message>
        <source>Already blacklisted!</source>
        <translation>Déjà dans la liste noire !</translation>
    </message>
    <message>
        <source>The server &quot;%1&quot; is already in blacklist, please remove it first.</source>
        <translation>Le serveur « %1 » est déjà dans la liste noire, veuillez d&apos;abord l&apos;en retirer.</translation>
    </message>
    <message>
        <source>Add to blacklist</source>
        <translation>Ajouter à la liste noire</translation>
    </message>
    <message>
        <source>Already whitelisted!</source>
        <translation>Déjà dans la liste blanche !</translation>
    </message>
    <message>
        <source>The server &quot;%1&quot; is already in whitelist, please remove it first.</source>
        <translation>Le serveur « %1 » est déjà dans la liste blanche, veuillez d&apos;abord l&apos;en retirer.</translation>
    </message>
    <message>
        <source>Cookies from these servers will NEVER be accepted</source>
        <translation>Les cookies de ces serveurs ne seront JAMAIS acceptés</translation>
    </message>
</context>
<context>
    <name>Kv::CurrentTabsSpacePage</name>
    <message>
        <source>Enter url</source>
        <translation>Saisissez une adresse</translation>
    </message>
    <message>
        <source>Home page url for current tabs space</source>
        <translation>Adresse de la page d&apos;accueil de l&apos;espace d&apos;onglets actuel</translation>
    </message>
</context>
<context>
    <name>Kv::DataPaths</name>
    <message>
        <source>a file that is no folder is in its place</source>
        <translation>un fichier qui n&apos;est pas un dossier se trouve à sa place</translation>
    </message>
</context>
<context>
    <name>Kv::DatabaseRescue</name>
    <message numerus="yes">
        <source>%n history entries</source>
        <translation>
            <numerusform>%n entrée d&apos;historique</numerusform>
            <numerusform>%n entrées d&apos;historique</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n site icons</source>
        <translation>
            <numerusform>%n icône de site</numerusform>
            <numerusform>%n icônes de site</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sites whose logins are never saved</source>
        <translation>
            <numerusform>%n site dont les identifiants ne sont jamais enregistrés</numerusform>
            <numerusform>%n sites dont les identifiants ne sont jamais enregistrés</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n search engines</source>
        <translation>
            <numerusform>%n moteur de recherche</numerusform>
            <numerusform>%n moteurs de recherche</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rows of %1</source>
        <translation>
            <numerusform>%n ligne de %1</numerusform>
            <numerusform>%n lignes de %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n saved logins</source>
        <translation>
            <numerusform>%n identifiant enregistré</numerusform>
            <numerusform>%n identifiants enregistrés</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Kv::DownloadManager</name>
    <message>
        <source>Downloads</source>
        <translation>Téléchargements</translation>
    </message>
    <message>
        <source>Clean up</source>
        <translation>Nettoyer</translation>
    </message>
    <message>
        <source>0 Items</source>
        <translation>0 élément</translation>
    </message>
    <message>
        <source>1 Download</source>
        <translation>1 téléchargement</translation>
    </message>
    <message>
        <source>%1 Downloads</source>
        <translation>%1 téléchargements</translation>
    </message>
</context>
<context>
    <name>Kv::DownloadPage</name>
    <message>
        <source>Always aks the download location</source>
        <translation>Toujours demander où enregistrer</translation>
    </message>
    <message>
        <source>Use custom download location</source>
        <translation>Utiliser un dossier de téléchargement personnalisé</translation>
    </message>
    <message>
        <source>Downloads location</source>
        <translation>Dossier des téléchargements</translation>
    </message>
</context>
<context>
    <name>Kv::DownloadWidget</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>ico</source>
        <translation>ico</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Nom du fichier</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Enregistrer le fichier</translation>
    </message>
    <message>
        <source>Download canceled: %1</source>
        <translation>Téléchargement annulé : %1</translation>
    </message>
    <message>
        <source>Download completed</source>
        <translation>Téléchargement terminé</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondes</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>- %4 %5 remaining</source>
        <translation>- %4 %5 restantes</translation>
    </message>
    <message>
        <source>%1 of %2 (%3/sec) %4</source>
        <translation>%1 sur %2 (%3/s) %4</translation>
    </message>
    <message>
        <source>%1 (%2/sec)</source>
        <translation>%1 (%2/s)</translation>
    </message>
    <message>
        <source>bytes</source>
        <translation>octets</translation>
    </message>
    <message>
        <source>kB</source>
        <translation>ko</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>it holds a folder part</source>
        <translation>il contient une partie de dossier</translation>
    </message>
    <message>
        <source>it holds control characters or line breaks</source>
        <translation>il contient des caractères de contrôle ou des sauts de ligne</translation>
    </message>
    <message>
        <source>it holds invisible characters that can change how it reads, such as direction marks</source>
        <translation>il contient des caractères invisibles qui peuvent changer sa lecture, comme des marques de direction</translation>
    </message>
    <message>
        <source>it is empty, or begins or ends with blanks, or ends with a dot</source>
        <translation>il est vide, commence ou finit par des espaces, ou finit par un point</translation>
    </message>
    <message>
        <source>it is longer than the %1 bytes a name may have in this folder</source>
        <translation>il dépasse les %1 octets qu’un nom peut avoir dans ce dossier</translation>
    </message>
    <message>
        <source>%1 cannot be made: %2</source>
        <translation>%1 ne peut pas être créé : %2</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; cannot be used as it is: %2.

The dialog now offers &quot;%3&quot;.</source>
        <translation>Le nom « %1 » ne peut pas être utilisé tel quel : %2.

La boîte de dialogue propose maintenant « %3 ».</translation>
    </message>
    <message>
        <source>Download failed: %1</source>
        <translation>Échec du téléchargement : %1</translation>
    </message>
    <message>
        <source>Download interrupted: %1</source>
        <translation>Téléchargement interrompu : %1</translation>
    </message>
    <message>
        <source>Download cancelled</source>
        <translation>Téléchargement annulé</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Échec du téléchargement</translation>
    </message>
    <message>
        <source>Download interrupted</source>
        <translation>Téléchargement interrompu</translation>
    </message>
</context>
<context>
    <name>Kv::EllipseLabel</name>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
</context>
<context>
    <name>Kv::GeneralPage</name>
    <message>
        <source>Use software OpenGL</source>
        <translation>Utiliser OpenGL logiciel</translation>
    </message>
    <message>
        <source>Only when pages are drawn wrongly: it is slower than the graphics card.</source>
        <translation>Seulement si les pages s&apos;affichent mal : c&apos;est plus lent que la carte graphique.</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>Page d&apos;accueil</translation>
    </message>
    <message>
        <source>Open blank page</source>
        <translation>Ouvrir une page vide</translation>
    </message>
    <message>
        <source>Open custom url</source>
        <translation>Ouvrir une adresse personnalisée</translation>
    </message>
    <message>
        <source>Home page url</source>
        <translation>Adresse de la page d&apos;accueil</translation>
    </message>
    <message>
        <source>New tab</source>
        <translation>Nouvel onglet</translation>
    </message>
    <message>
        <source>Open home page</source>
        <translation>Ouvrir la page d&apos;accueil</translation>
    </message>
    <message>
        <source>New tab url</source>
        <translation>Adresse des nouveaux onglets</translation>
    </message>
    <message>
        <source>New Session</source>
        <translation>Nouvelle session</translation>
    </message>
    <message>
        <source>Restore session</source>
        <translation>Restaurer la session</translation>
    </message>
    <message>
        <source>Open saved session</source>
        <translation>Ouvrir la session enregistrée</translation>
    </message>
    <message>
        <source>Save current session</source>
        <translation>Enregistrer la session actuelle</translation>
    </message>
    <message>
        <source>Profiles</source>
        <translation>Profils</translation>
    </message>
    <message>
        <source>Create New</source>
        <translation>Créer</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Active profile:</source>
        <translation>Profil actif :</translation>
    </message>
    <message>
        <source>Startup profile:</source>
        <translation>Profil de démarrage :</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Available translations:</source>
        <translation>Traductions disponibles :</translation>
    </message>
    <message>
        <source>In order to change language, you must restart your browser.</source>
        <translation>Pour changer de langue, vous devez redémarrer le navigateur.</translation>
    </message>
    <message>
        <source>Don&apos;t load tabs until selected</source>
        <translation>Ne charger les onglets qu&apos;une fois sélectionnés</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Some changes need Kelvra restart to have effects</source>
        <translation>Certains changements ne prennent effet qu&apos;au redémarrage de Kelvra</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>The session could not be saved.</source>
        <translation>La session n&apos;a pas pu être enregistrée.</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Enregistrée</translation>
    </message>
    <message>
        <source>Your session will be restored at startup</source>
        <translation>Votre session sera restaurée au démarrage</translation>
    </message>
    <message>
        <source>New Profile</source>
        <translation>Nouveau profil</translation>
    </message>
    <message>
        <source>Enter the new profile&apos;s name:</source>
        <translation>Saisissez le nom du nouveau profil :</translation>
    </message>
    <message>
        <source>This profile already exists!</source>
        <translation>Ce profil existe déjà !</translation>
    </message>
    <message>
        <source>Cannot create profile directory!</source>
        <translation>Impossible de créer le dossier du profil !</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Are you sure you want to permanently delete &quot;%1&quot; profile? This action cannot be undone!</source>
        <translation>Voulez-vous vraiment supprimer définitivement le profil « %1 » ? Cette action est irréversible !</translation>
    </message>
    <message>
        <source>Cannot delete profile &quot;%1&quot;!</source>
        <translation>Impossible de supprimer le profil « %1 » !</translation>
    </message>
    <message>
        <source>Note: You cannot delete active profile.</source>
        <translation>Remarque : vous ne pouvez pas supprimer le profil actif.</translation>
    </message>
</context>
<context>
    <name>Kv::HTML5PermissionsDialog</name>
    <message>
        <source>Permission for:</source>
        <translation>Autorisation pour :</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Geolocation</source>
        <translation>Géolocalisation</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Caméra</translation>
    </message>
    <message>
        <source>Microphone and Camera</source>
        <translation>Microphone et caméra</translation>
    </message>
    <message>
        <source>Hide Pointer</source>
        <translation>Masquer le pointeur</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>Behaviour</source>
        <translation>Comportement</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Autoriser</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Refuser</translation>
    </message>
</context>
<context>
    <name>Kv::HTML5PermissionsNotification</name>
    <message>
        <source>This site</source>
        <translation>Ce site</translation>
    </message>
    <message>
        <source>Allow %1 to show desktop notifications?</source>
        <translation>Autoriser %1 à afficher des notifications ?</translation>
    </message>
    <message>
        <source>Allow %1 to locate your position?</source>
        <translation>Autoriser %1 à connaître votre position ?</translation>
    </message>
    <message>
        <source>Allow %1 to use your microphone?</source>
        <translation>Autoriser %1 à utiliser votre microphone ?</translation>
    </message>
    <message>
        <source>Allow %1 to use your camera?</source>
        <translation>Autoriser %1 à utiliser votre caméra ?</translation>
    </message>
    <message>
        <source>Allow %1 to use your microphone and camera?</source>
        <translation>Autoriser %1 à utiliser votre microphone et votre caméra ?</translation>
    </message>
    <message>
        <source>Allow %1 to hide your pointer?</source>
        <translation>Autoriser %1 à masquer votre pointeur ?</translation>
    </message>
    <message>
        <source>Remember</source>
        <translation>Retenir</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Autoriser</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Refuser</translation>
    </message>
</context>
<context>
    <name>Kv::HelpUsDialog</name>
    <message>
        <source>Help Us</source>
        <translation>Aidez-nous</translation>
    </message>
    <message>
        <source>&lt;p&gt;There are several ways to help Kelvra: you can &lt;a href=&quot;%1&quot; target=&quot;_blank&quot;&gt;make a donation&lt;/a&gt;, help with the source code, or simply tell others about the browser.&lt;/p&gt;&lt;p&gt;You can also meet the developers and other users on our chat server: &lt;a href=&quot;%2&quot; target=&quot;_blank&quot;&gt;join us there&lt;/a&gt;.&lt;/p&gt;</source>
        <translation>&lt;p&gt;Il y a plusieurs façons d&apos;aider Kelvra : vous pouvez &lt;a href=&quot;%1&quot; target=&quot;_blank&quot;&gt;faire un don&lt;/a&gt;, contribuer au code source ou simplement parler du navigateur autour de vous.&lt;/p&gt;&lt;p&gt;Vous pouvez aussi rencontrer les développeurs et d&apos;autres utilisateurs sur notre serveur de discussion : &lt;a href=&quot;%2&quot; target=&quot;_blank&quot;&gt;rejoignez-nous&lt;/a&gt;.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>Kv::History</name>
    <message>
        <source>Empty page</source>
        <translation>Page vide</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Janvier</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Février</translation>
    </message>
    <message>
        <source>March</source>
        <translation>Mars</translation>
    </message>
    <message>
        <source>April</source>
        <translation>Avril</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Juin</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Juillet</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Août</translation>
    </message>
    <message>
        <source>September</source>
        <translation>Septembre</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Octobre</translation>
    </message>
    <message>
        <source>November</source>
        <translation>Novembre</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Décembre</translation>
    </message>
</context>
<context>
    <name>Kv::HistoryManager</name>
    <message>
        <source>History</source>
        <translation>Historique</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Rechercher...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Clear All History</source>
        <translation>Effacer tout l&apos;historique</translation>
    </message>
    <message>
        <source>Open In New Tab</source>
        <translation>Ouvrir dans un nouvel onglet</translation>
    </message>
    <message>
        <source>Open In New Window</source>
        <translation>Ouvrir dans une nouvelle fenêtre</translation>
    </message>
    <message>
        <source>Open In New Private Window</source>
        <translation>Ouvrir dans une nouvelle fenêtre privée</translation>
    </message>
    <message>
        <source>Copy Url</source>
        <translation>Copier l&apos;adresse</translation>
    </message>
    <message>
        <source>Copy Title</source>
        <translation>Copier le titre</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all history?</source>
        <translation>Voulez-vous vraiment effacer tout l&apos;historique ?</translation>
    </message>
</context>
<context>
    <name>Kv::HistoryMenu</name>
    <message>
        <source>Hi&amp;story</source>
        <translation>&amp;Historique</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Reculer</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Avancer</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;Accueil</translation>
    </message>
    <message>
        <source>Show &amp;All History</source>
        <translation>&amp;Afficher tout l&apos;historique</translation>
    </message>
    <message>
        <source>Most Visited</source>
        <translation>Les plus visités</translation>
    </message>
    <message>
        <source>Closed Tabs</source>
        <translation>Onglets fermés</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Vide</translation>
    </message>
    <message>
        <source>Restore All Closed Tabs</source>
        <translation>Rouvrir tous les onglets fermés</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>Vider la liste</translation>
    </message>
</context>
<context>
    <name>Kv::HistoryModel</name>
    <message>
        <source>Today</source>
        <translation>Aujourd&apos;hui</translation>
    </message>
    <message>
        <source>This Week</source>
        <translation>Cette semaine</translation>
    </message>
    <message>
        <source>This Month</source>
        <translation>Ce mois-ci</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titre</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Visit Date</source>
        <translation>Date de visite</translation>
    </message>
    <message>
        <source>Visit Count</source>
        <translation>Nombre de visites</translation>
    </message>
</context>
<context>
    <name>Kv::HtmlExporter</name>
    <message>
        <source>HTML File</source>
        <translation>Fichier HTML</translation>
    </message>
    <message>
        <source>Choose file...</source>
        <translation>Choisir un fichier...</translation>
    </message>
    <message>
        <source>HTML Bookmarks</source>
        <translation>Marque-pages HTML</translation>
    </message>
    <message>
        <source>Cannot open file for writing!</source>
        <translation>Impossible d&apos;ouvrir le fichier en écriture !</translation>
    </message>
</context>
<context>
    <name>Kv::HtmlImporter</name>
    <message>
        <source>You can import bookmarks from any browser that supports HTML exporting. This file has usually these suffixes</source>
        <translation>Vous pouvez importer les marque-pages de tout navigateur qui sait les exporter en HTML. Ce fichier porte d&apos;habitude ces extensions</translation>
    </message>
    <message>
        <source>Choose file...</source>
        <translation>Choisir un fichier...</translation>
    </message>
    <message>
        <source>HTML Bookmarks</source>
        <translation>Marque-pages HTML</translation>
    </message>
    <message>
        <source>The file is damaged: a bookmark entry is not closed.</source>
        <translation>Le fichier est endommagé : une entrée de marque-page n&apos;est pas fermée.</translation>
    </message>
</context>
<context>
    <name>Kv::JSOptions</name>
    <message>
        <source>JavaScript Options</source>
        <translation>Options JavaScript</translation>
    </message>
    <message>
        <source>Change window size</source>
        <translation>Modifier la taille de la fenêtre</translation>
    </message>
    <message>
        <source>Access clipboard</source>
        <translation>Accéder au presse-papiers</translation>
    </message>
    <message>
        <source>Open popup windows</source>
        <translation>Ouvrir des fenêtres surgissantes</translation>
    </message>
</context>
<context>
    <name>Kv::LineEdit</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Co&amp;uper</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>C&amp;oller</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Tout effacer</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
</context>
<context>
    <name>Kv::LocalStoragePage</name>
    <message>
        <source>Allow storing network cache on disk</source>
        <translation>Autoriser le cache réseau sur le disque</translation>
    </message>
    <message>
        <source>Maximum </source>
        <translation>Au plus </translation>
    </message>
    <message>
        <source>Store cache in:</source>
        <translation>Enregistrer le cache dans :</translation>
    </message>
    <message>
        <source>Allow saving history</source>
        <translation>Autoriser l&apos;historique</translation>
    </message>
    <message>
        <source>Delete history on close</source>
        <translation>Effacer l&apos;historique à la fermeture</translation>
    </message>
    <message>
        <source>Allow local storage of HTML5 web content</source>
        <translation>Autoriser le stockage local du contenu web HTML5</translation>
    </message>
    <message>
        <source>Delete locally stored HTML5 web content on close</source>
        <translation>Effacer à la fermeture le contenu web HTML5 stocké localement</translation>
    </message>
    <message>
        <source>Delete now</source>
        <translation>Effacer maintenant</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Not work for now...</source>
        <translation>Ne fonctionne pas pour l&apos;instant...</translation>
    </message>
</context>
<context>
    <name>Kv::MainMenu</name>
    <message>
        <source>Show Bookmarks Bar</source>
        <translation>Afficher la barre des marque-pages</translation>
    </message>
    <message>
        <source>Hide Bookmarks Bar</source>
        <translation>Masquer la barre des marque-pages</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>&amp;Extensions</source>
        <translation>&amp;Extensions</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Outils</translation>
    </message>
    <message>
        <source>New Tab</source>
        <translation>Nouvel onglet</translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation>&amp;Nouvelle fenêtre</translation>
    </message>
    <message>
        <source>New &amp;Private Window</source>
        <translation>Nouvelle fenêtre &amp;privée</translation>
    </message>
    <message>
        <source>Open &amp;File</source>
        <translation>Ouvrir un &amp;fichier</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Tout sélectionner</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Rechercher</translation>
    </message>
    <message>
        <source>Side Bar</source>
        <translation>Panneau latéral</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Arrêter</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Recharger</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Zoom &amp;avant</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Zoom a&amp;rrière</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>&amp;Page Source</source>
        <translation>Code &amp;source de la page</translation>
    </message>
    <message>
        <source>&amp;FullScreen</source>
        <translation>&amp;Plein écran</translation>
    </message>
    <message>
        <source>Show Site Info</source>
        <translation>Afficher les informations du site</translation>
    </message>
    <message>
        <source>Download Manager</source>
        <translation>Gestionnaire de téléchargements</translation>
    </message>
    <message>
        <source>&amp;Cookies Manager</source>
        <translation>Gestionnaire de &amp;cookies</translation>
    </message>
    <message>
        <source>Pr&amp;eferences</source>
        <translation>Pr&amp;éférences</translation>
    </message>
    <message>
        <source>&amp;About Kelvra</source>
        <translation>À &amp;propos de Kelvra</translation>
    </message>
    <message>
        <source>Partners</source>
        <translation>Partenaires</translation>
    </message>
    <message>
        <source>&amp;Help Us</source>
        <translation>&amp;Aidez-nous</translation>
    </message>
    <message>
        <source>&amp;Discord Server</source>
        <translation>Serveur &amp;Discord</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Avancer</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Accueil</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <source>&amp;Cut</source>
        <translation>Co&amp;uper</translation>
    </message>
    <message>
        <source>C&amp;opy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Past</source>
        <translation>C&amp;oller</translation>
    </message>
    <message>
        <source>HTML files</source>
        <translation>Fichiers HTML</translation>
    </message>
    <message>
        <source>Image files</source>
        <translation>Fichiers image</translation>
    </message>
    <message>
        <source>Text files</source>
        <translation>Fichiers texte</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Ouvrir un fichier</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
</context>
<context>
    <name>Kv::MaquetteGridManager</name>
    <message>
        <source>This template&apos;s file is damaged. It was copied to a file ending in &quot;.old&quot; and the default template is shown; your edits replace it.</source>
        <translation>Le fichier de ce modèle est endommagé. Il a été copié dans un fichier se terminant par « .old » et le modèle par défaut est affiché ; vos modifications le remplacent.</translation>
    </message>
    <message>
        <source>Add Maquette Grid</source>
        <translation>Ajouter un modèle de fenêtre</translation>
    </message>
    <message>
        <source>Add Maquette Grid From Current Session</source>
        <translation>Ajouter depuis la session actuelle</translation>
    </message>
    <message>
        <source>Delete MaquetteGrid</source>
        <translation>Supprimer le modèle de fenêtre</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titre :</translation>
    </message>
    <message>
        <source>Url:</source>
        <translation>Adresse :</translation>
    </message>
    <message>
        <source>Add a tab space here</source>
        <translation>Ajouter un espace d&apos;onglets ici</translation>
    </message>
    <message>
        <source>Add a column here</source>
        <translation>Ajouter une colonne ici</translation>
    </message>
    <message>
        <source>A name cannot be empty, hold &quot;/&quot; or start with &quot;.&quot;</source>
        <translation>Un nom ne peut pas être vide, contenir « / » ni commencer par « . »</translation>
    </message>
    <message>
        <source>Maquette Grid Manager</source>
        <translation>Gestionnaire de modèles de fenêtre</translation>
    </message>
</context>
<context>
    <name>Kv::MaquetteGridMenu</name>
    <message>
        <source>&amp;MaquetteGrid</source>
        <translation>&amp;Modèles de fenêtre</translation>
    </message>
    <message>
        <source>Open MaquetteGrid Manager</source>
        <translation>Ouvrir le gestionnaire de modèles</translation>
    </message>
    <message>
        <source>%1 (damaged)</source>
        <translation>%1 (endommagé)</translation>
    </message>
    <message>
        <source>This template&apos;s file is damaged; it opens with the default template.</source>
        <translation>Le fichier de ce modèle est endommagé ; il s&apos;ouvre avec le modèle par défaut.</translation>
    </message>
</context>
<context>
    <name>Kv::MaquetteGridTabsList</name>
    <message>
        <source>Remove the selected tab</source>
        <translation>Retirer l&apos;onglet sélectionné</translation>
    </message>
    <message>
        <source>Add a tab</source>
        <translation>Ajouter un onglet</translation>
    </message>
</context>
<context>
    <name>Kv::MasterPasswordDialog</name>
    <message>
        <source>Set/Change Master Password...</source>
        <translation>Définir/changer le mot de passe principal...</translation>
    </message>
    <message>
        <source>This backend does not work without a master password.</source>
        <translation>Ce stockage ne fonctionne pas sans mot de passe principal.</translation>
    </message>
    <message>
        <source>Clear Master Password...</source>
        <translation>Supprimer le mot de passe principal...</translation>
    </message>
    <message>
        <source>This option clears the master password and moves all encrypted data to the &quot;DataBase (Plain Text)&quot; backend, and switches to it.</source>
        <translation>Cette option supprime le mot de passe principal, déplace toutes les données chiffrées vers le stockage « DataBase (Plain Text) » et bascule sur celui-ci.</translation>
    </message>
    <message>
        <source>The Master Password is used to protect site passwords and form data. If you set a Master Password you will be asked to enter it once per session.</source>
        <translation>Le mot de passe principal protège les mots de passe des sites et les données de formulaires. Si vous en définissez un, il vous sera demandé une fois par session.</translation>
    </message>
    <message>
        <source>Current Password</source>
        <translation>Mot de passe actuel</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>Nouveau mot de passe</translation>
    </message>
    <message>
        <source>Confirm Password</source>
        <translation>Confirmer le mot de passe</translation>
    </message>
    <message>
        <source>&lt;b&gt;Note:&lt;/b&gt; The Master Password is not resettable. Do not forget it, please.</source>
        <translation>&lt;b&gt;Remarque :&lt;/b&gt; le mot de passe principal ne peut pas être réinitialisé. Ne l&apos;oubliez pas.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>You entered a wrong password!</source>
        <translation>Vous avez saisi un mot de passe incorrect !</translation>
    </message>
    <message>
        <source>New/Confirm password fields do not match!</source>
        <translation>Le nouveau mot de passe et sa confirmation ne correspondent pas !</translation>
    </message>
    <message>
        <source>The master password could not be changed. Your logins were left as they were.</source>
        <translation>Le mot de passe principal n&apos;a pas pu être changé. Vos identifiants sont restés tels quels.</translation>
    </message>
    <message>
        <source>Warning!</source>
        <translation>Attention !</translation>
    </message>
    <message>
        <source>This backend needs a master password to be set! Kelvra just switches to its default backend (plain text)</source>
        <translation>Ce stockage exige un mot de passe principal ! Kelvra revient à son stockage par défaut (texte en clair)</translation>
    </message>
    <message>
        <source>Are you sure you want to clear master password ? All data will be decrypt!</source>
        <translation>Voulez-vous vraiment supprimer le mot de passe principal ? Toutes les données seront déchiffrées !</translation>
    </message>
    <message>
        <source>Some data has not been decrypted. The master password was not cleared</source>
        <translation>Certaines données n&apos;ont pas été déchiffrées. Le mot de passe principal n&apos;a pas été supprimé</translation>
    </message>
</context>
<context>
    <name>Kv::NavigationControlDialog</name>
    <message>
        <source>Navigation Controls</source>
        <translation>Commandes de navigation</translation>
    </message>
    <message>
        <source>Which type of control do you prefer for your navigation? (this can always be changed in settings later.)</source>
        <translation>Quel type de commande préférez-vous pour naviguer ? (Vous pourrez toujours le changer plus tard dans les paramètres.)</translation>
    </message>
    <message>
        <source>Floating Button</source>
        <translation>Bouton flottant</translation>
    </message>
    <message>
        <source>Toolbars</source>
        <translation>Barres d&apos;outils</translation>
    </message>
</context>
<context>
    <name>Kv::NavigationToolBar</name>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Avancer</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Accueil</translation>
    </message>
    <message>
        <source>View Bookmarks</source>
        <translation>Voir les marque-pages</translation>
    </message>
    <message>
        <source>Add Bookmark</source>
        <translation>Ajouter un marque-page</translation>
    </message>
    <message>
        <source>View History</source>
        <translation>Voir l&apos;historique</translation>
    </message>
</context>
<context>
    <name>Kv::NetworkManager</name>
    <message>
        <source>The proxy in the settings cannot be used</source>
        <translation>Le proxy des paramètres ne peut pas être utilisé</translation>
    </message>
    <message>
        <source>Username: </source>
        <translation>Nom d&apos;utilisateur : </translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Mot de passe : </translation>
    </message>
    <message>
        <source>Authorisation required</source>
        <translation>Authentification requise</translation>
    </message>
    <message>
        <source>A username and password are being requested by %1. The site says: &quot;%2&quot;</source>
        <translation>Un nom d&apos;utilisateur et un mot de passe sont demandés par %1. Le site indique : « %2 »</translation>
    </message>
    <message>
        <source>Save username and password for this site</source>
        <translation>Enregistrer le nom d&apos;utilisateur et le mot de passe pour ce site</translation>
    </message>
    <message>
        <source>Proxy authorisation required</source>
        <translation>Authentification du proxy requise</translation>
    </message>
    <message>
        <source>A username and password are being requested by proxy %1. </source>
        <translation>Un nom d&apos;utilisateur et un mot de passe sont demandés par le proxy %1. </translation>
    </message>
</context>
<context>
    <name>Kv::OldKelvraImporter</name>
    <message>
        <source>The file is not an XBEL version 1.0 file.</source>
        <translation>Le fichier n&apos;est pas un fichier XBEL version 1.0.</translation>
    </message>
    <message>
        <source>The file is damaged: %1 (line %2).</source>
        <translation>Le fichier est endommagé : %1 (ligne %2).</translation>
    </message>
    <message>
        <source>folders are nested too deeply</source>
        <translation>les dossiers sont imbriqués trop profondément</translation>
    </message>
    <message>
        <source>Unknown title</source>
        <translation>Titre inconnu</translation>
    </message>
    <message>
        <source>Old version of Kelvra stores its bookmarks in &lt;b&gt;Bookmarks&lt;/b&gt; text file. This file is usually located in</source>
        <translation>L&apos;ancienne version de Kelvra enregistre ses marque-pages dans le fichier texte &lt;b&gt;Bookmarks&lt;/b&gt;. Ce fichier se trouve d&apos;habitude dans</translation>
    </message>
    <message>
        <source>Choose file...</source>
        <translation>Choisir un fichier...</translation>
    </message>
    <message>
        <source>Bookmarks (bookmarks.xbel)</source>
        <translation>Marque-pages (bookmarks.xbel)</translation>
    </message>
</context>
<context>
    <name>Kv::PartnerDialog</name>
    <message>
        <source>Partners</source>
        <translation>Partenaires</translation>
    </message>
    <message>
        <source>There is no partner to present at the moment.</source>
        <translation>Il n&apos;y a aucun partenaire à présenter pour le moment.</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
</context>
<context>
    <name>Kv::PasswordPage</name>
    <message>
        <source>&lt;b&gt;AutoFill options&lt;/b&gt;</source>
        <translation>&lt;b&gt;Options de remplissage automatique&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Allow saving passwords from sites</source>
        <translation>Autoriser l&apos;enregistrement des mots de passe des sites</translation>
    </message>
</context>
<context>
    <name>Kv::PluginsManager</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Cannot load plugin!</source>
        <translation>Impossible de charger le greffon !</translation>
    </message>
</context>
<context>
    <name>Kv::PreferencesDialog</name>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Apparence</translation>
    </message>
    <message>
        <source>Web Configuration</source>
        <translation>Configuration web</translation>
    </message>
    <message>
        <source>Local Storage</source>
        <translation>Stockage local</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>Proxy</translation>
    </message>
    <message>
        <source>Password Manager</source>
        <translation>Gestionnaire de mots de passe</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Vie privée</translation>
    </message>
    <message>
        <source>Plugins</source>
        <translation>Greffons</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Téléchargements</translation>
    </message>
    <message>
        <source>AdBlock</source>
        <translation>AdBlock</translation>
    </message>
    <message>
        <source>Current Tabs Space</source>
        <translation>Espace d&apos;onglets actuel</translation>
    </message>
    <message>
        <source>Preferences - %1</source>
        <translation>Préférences - %1</translation>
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
        <translation>Gérer les cookies</translation>
    </message>
    <message>
        <source>Cookies Manager</source>
        <translation>Gestionnaire de cookies</translation>
    </message>
    <message>
        <source>&lt;b&gt;JavaScript&lt;/b&gt;</source>
        <translation>&lt;b&gt;JavaScript&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Manage JavaScript privacy options</source>
        <translation>Gérer les options de confidentialité JavaScript</translation>
    </message>
    <message>
        <source>JavaScript options</source>
        <translation>Options JavaScript</translation>
    </message>
    <message>
        <source>&lt;b&gt;HTML5 Permissions&lt;/b&gt;</source>
        <translation>&lt;b&gt;Autorisations HTML5&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Manage HTML5 permissions</source>
        <translation>Gérer les autorisations HTML5</translation>
    </message>
    <message>
        <source>HTML5 Permissions</source>
        <translation>Autorisations HTML5</translation>
    </message>
    <message>
        <source>&lt;b&gt;Other&lt;/b&gt;</source>
        <translation>&lt;b&gt;Autre&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Send Do Not Track header to servers</source>
        <translation>Envoyer l&apos;en-tête « Do Not Track » aux serveurs</translation>
    </message>
</context>
<context>
    <name>Kv::ProxyConfigPage</name>
    <message>
        <source>The proxy in the settings cannot be used, so no page is loaded until a usable proxy or the system proxy configuration is saved.</source>
        <translation>Le proxy des paramètres ne peut pas être utilisé : aucune page n’est chargée tant qu’un proxy utilisable ou la configuration proxy du système n’est pas enregistré.</translation>
    </message>
    <message>
        <source>The proxy host &quot;%1&quot; cannot be used. Enter a host name such as proxy.example.com, or an IP address, without a scheme, port, path or blanks.</source>
        <translation>L&apos;hôte du proxy « %1 » ne peut pas être utilisé. Saisissez un nom d&apos;hôte comme proxy.example.com, ou une adresse IP, sans schéma, port, chemin ni espace.</translation>
    </message>
    <message>
        <source>The proxy port &quot;%1&quot; cannot be used. Enter a number from 1 to 65535.</source>
        <translation>Le port du proxy « %1 » ne peut pas être utilisé. Saisissez un nombre de 1 à 65535.</translation>
    </message>
    <message>
        <source>The proxy type &quot;%1&quot; is not one Kelvra knows. Choose HTTP or SOCKS5, or the system proxy configuration.</source>
        <translation>Le type de proxy « %1 » n’est pas connu de Kelvra. Choisissez HTTP ou SOCKS5, ou la configuration proxy du système.</translation>
    </message>
    <message>
        <source>Proxy not saved</source>
        <translation>Proxy non enregistré</translation>
    </message>
    <message>
        <source>System proxy configuration</source>
        <translation>Configuration du proxy du système</translation>
    </message>
    <message>
        <source>Manual configuration</source>
        <translation>Configuration manuelle</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port :</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Nom d&apos;utilisateur :</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>The settings file could not be read (%1): check the proxy before saving it.</source>
        <translation>Le fichier de paramètres n’a pas pu être lu (%1) : vérifiez le proxy avant de l’enregistrer.</translation>
    </message>
    <message>
        <source>These lines of the proxy settings could not be read, or not as this page writes them; check the proxy before saving it:</source>
        <translation>Ces lignes des paramètres du proxy n’ont pas pu être lues, ou pas telles que cette page les écrit ; vérifiez le proxy avant de l’enregistrer :</translation>
    </message>
</context>
<context>
    <name>Kv::RootFloatingButton</name>
    <message>
        <source>Floating button</source>
        <translation>Bouton flottant</translation>
    </message>
    <message>
        <source>Floating</source>
        <translation>Flottant</translation>
    </message>
    <message>
        <source>Left Toolbar</source>
        <translation>Barre d&apos;outils à gauche</translation>
    </message>
    <message>
        <source>Right Toolbar</source>
        <translation>Barre d&apos;outils à droite</translation>
    </message>
    <message>
        <source>Top Toolbar</source>
        <translation>Barre d&apos;outils en haut</translation>
    </message>
    <message>
        <source>Bottom Toolbar</source>
        <translation>Barre d&apos;outils en bas</translation>
    </message>
    <message>
        <source>Patterns</source>
        <translation>Dispositions</translation>
    </message>
</context>
<context>
    <name>Kv::SaveFailure</name>
    <message>
        <source>Could not save a file</source>
        <translation>Impossible d&apos;enregistrer un fichier</translation>
    </message>
    <message>
        <source>Kelvra could not save the file
%1

%2

The last copy that was saved is kept. Free some space or make the folder writable so that later changes can be saved.</source>
        <translation>Kelvra n&apos;a pas pu enregistrer le fichier
%1

%2

La dernière copie enregistrée est conservée. Libérez de la place ou rendez le dossier accessible en écriture pour que les modifications suivantes puissent être enregistrées.</translation>
    </message>
</context>
<context>
    <name>Kv::SearchLineEdit</name>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
</context>
<context>
    <name>Kv::SearchToolBar</name>
    <message>
        <source>Search:</source>
        <translation>Rechercher :</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Rechercher...</translation>
    </message>
    <message>
        <source>&amp;Match Case</source>
        <translation>Respecter la &amp;casse</translation>
    </message>
    <message>
        <source>No results found.</source>
        <translation>Aucun résultat.</translation>
    </message>
</context>
<context>
    <name>Kv::Settings</name>
    <message>
        <source>The file or its folder cannot be written.</source>
        <translation>Le fichier ou son dossier ne peut pas être écrit.</translation>
    </message>
</context>
<context>
    <name>Kv::SiteInfo</name>
    <message>
        <source>Site address</source>
        <translation>Adresse du site</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Encodage</translation>
    </message>
    <message>
        <source>Meta tags of site:</source>
        <translation>Balises meta du site :</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Balise</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valeur</translation>
    </message>
    <message>
        <source>&lt;b&gt;Security information&lt;/b&gt;</source>
        <translation>&lt;b&gt;Informations de sécurité&lt;/b&gt;</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Image address</source>
        <translation>Adresse de l&apos;image</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>&lt;b&gt;Preview&lt;/b&gt;</source>
        <translation>&lt;b&gt;Aperçu&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Médias</translation>
    </message>
    <message>
        <source>Connection Encrypted</source>
        <translation>Connexion chiffrée</translation>
    </message>
    <message>
        <source>Connection Not Encrypted</source>
        <translation>Connexion non chiffrée</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <source>Preview not available</source>
        <translation>Aperçu indisponible</translation>
    </message>
    <message>
        <source>Copy Image Location</source>
        <translation>Copier l&apos;adresse de l&apos;image</translation>
    </message>
    <message>
        <source>Copy Image Name</source>
        <translation>Copier le nom de l&apos;image</translation>
    </message>
    <message>
        <source>Save Image to Disk</source>
        <translation>Enregistrer l&apos;image sur le disque</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>This preview is not available!</source>
        <translation>Cet aperçu n&apos;est pas disponible !</translation>
    </message>
    <message>
        <source>Save Image...</source>
        <translation>Enregistrer l&apos;image...</translation>
    </message>
    <message>
        <source>Cannot write to file!</source>
        <translation>Impossible d&apos;écrire dans le fichier !</translation>
    </message>
</context>
<context>
    <name>Kv::SiteInfoWidget</name>
    <message>
        <source>Your connection to this site is &lt;b&gt;secured&lt;/b&gt;.</source>
        <translation>Votre connexion à ce site est &lt;b&gt;sécurisée&lt;/b&gt;.</translation>
    </message>
    <message>
        <source>Your connection to this site is &lt;b&gt;unsecured&lt;/b&gt;.</source>
        <translation>Votre connexion à ce site n&apos;est &lt;b&gt;pas sécurisée&lt;/b&gt;.</translation>
    </message>
    <message>
        <source>More...</source>
        <translation>Plus...</translation>
    </message>
</context>
<context>
    <name>Kv::StoredProxy</name>
    <message>
        <source>line %1: %2</source>
        <translation>ligne %1 : %2</translation>
    </message>
</context>
<context>
    <name>Kv::TabContextMenu</name>
    <message>
        <source>&amp;New Tab</source>
        <translation>&amp;Nouvel onglet</translation>
    </message>
    <message>
        <source>Reloa&amp;d All Tabs</source>
        <translation>Recharger &amp;tous les onglets</translation>
    </message>
    <message>
        <source>&amp;Stop Tab</source>
        <translation>&amp;Arrêter l&apos;onglet</translation>
    </message>
    <message>
        <source>&amp;Reload Tab</source>
        <translation>&amp;Recharger l&apos;onglet</translation>
    </message>
    <message>
        <source>&amp;Duplicate Tab</source>
        <translation>&amp;Dupliquer l&apos;onglet</translation>
    </message>
    <message>
        <source>D&amp;etach Tab</source>
        <translation>Dé&amp;tacher l&apos;onglet</translation>
    </message>
    <message>
        <source>Un&amp;pin Tab</source>
        <translation>Désé&amp;pingler l&apos;onglet</translation>
    </message>
    <message>
        <source>&amp;Pin Tab</source>
        <translation>É&amp;pingler l&apos;onglet</translation>
    </message>
    <message>
        <source>Un&amp;mute Tab</source>
        <translation>Réactiver le &amp;son de l&apos;onglet</translation>
    </message>
    <message>
        <source>&amp;Mute Tab</source>
        <translation>Couper le &amp;son de l&apos;onglet</translation>
    </message>
    <message>
        <source>Unload Tab</source>
        <translation>Décharger l&apos;onglet</translation>
    </message>
    <message>
        <source>Load Tab</source>
        <translation>Charger l&apos;onglet</translation>
    </message>
    <message>
        <source>Re&amp;load All Tabs</source>
        <translation>Rechar&amp;ger tous les onglets</translation>
    </message>
    <message>
        <source>Close Ot&amp;her Tabs</source>
        <translation>Fermer les &amp;autres onglets</translation>
    </message>
    <message>
        <source>Close Tabs To The Right</source>
        <translation>Fermer les onglets à droite</translation>
    </message>
    <message>
        <source>Close Tabs To The Left</source>
        <translation>Fermer les onglets à gauche</translation>
    </message>
    <message>
        <source>&amp;Close Tab</source>
        <translation>&amp;Fermer l&apos;onglet</translation>
    </message>
    <message>
        <source>Bookmark &amp;All Tabs</source>
        <translation>Marquer &amp;tous les onglets</translation>
    </message>
    <message>
        <source>Close Tabs</source>
        <translation>Fermer les onglets</translation>
    </message>
    <message>
        <source>Do you rally want to close other tabs?</source>
        <translation>Voulez-vous vraiment fermer les autres onglets ?</translation>
    </message>
    <message>
        <source>Do you really want to close all tabs to right?</source>
        <translation>Voulez-vous vraiment fermer tous les onglets à droite ?</translation>
    </message>
    <message>
        <source>Do you really want to close all tabs to left?</source>
        <translation>Voulez-vous vraiment fermer tous les onglets à gauche ?</translation>
    </message>
</context>
<context>
    <name>Kv::TabIcon</name>
    <message>
        <source>Unmut Tab</source>
        <translation>Réactiver le son de l&apos;onglet</translation>
    </message>
    <message>
        <source>Mute tab</source>
        <translation>Couper le son de l&apos;onglet</translation>
    </message>
</context>
<context>
    <name>Kv::TabWidget</name>
    <message>
        <source>New Tab</source>
        <translation>Nouvel onglet</translation>
    </message>
    <message>
        <source>Closed tabs</source>
        <translation>Onglets fermés</translation>
    </message>
    <message>
        <source>List of Tabs</source>
        <translation>Liste des onglets</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Vide</translation>
    </message>
    <message>
        <source>Restore All Closed Tabs</source>
        <translation>Rouvrir tous les onglets fermés</translation>
    </message>
    <message>
        <source>Clear List</source>
        <translation>Vider la liste</translation>
    </message>
</context>
<context>
    <name>Kv::TabbedWebView</name>
    <message>
        <source>Show so&amp;urce code</source>
        <translation>Afficher le code so&amp;urce</translation>
    </message>
    <message>
        <source>Inspect Element</source>
        <translation>Inspecter l&apos;élément</translation>
    </message>
</context>
<context>
    <name>Kv::TabsSpaceSplitter</name>
    <message>
        <source>Session</source>
        <translation>Session</translation>
    </message>
</context>
<context>
    <name>Kv::TitleBar</name>
    <message>
        <source>Show Bookmarks Bar</source>
        <translation>Afficher la barre des marque-pages</translation>
    </message>
    <message>
        <source>Lock Toolbar</source>
        <translation>Verrouiller la barre d&apos;outils</translation>
    </message>
</context>
<context>
    <name>Kv::Updater</name>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>A new version of Kelvra is available (%1)! We advise you to download it.</source>
        <translation>Une nouvelle version de Kelvra est disponible (%1) ! Nous vous conseillons de la télécharger.</translation>
    </message>
</context>
<context>
    <name>Kv::WebConfigPage</name>
    <message>
        <source>Allow Pepper Plugins (Flash plugin)</source>
        <translation>Autoriser les greffons Pepper (greffon Flash)</translation>
    </message>
    <message>
        <source>Allow JavaScript</source>
        <translation>Autoriser JavaScript</translation>
    </message>
    <message>
        <source>Include links in focus chain</source>
        <translation>Inclure les liens dans l&apos;ordre de focus</translation>
    </message>
    <message>
        <source>Enable XSS Auditing</source>
        <translation>Activer l&apos;audit XSS</translation>
    </message>
    <message>
        <source>Animated scrolling</source>
        <translation>Défilement animé</translation>
    </message>
    <message>
        <source>Enable spatial navigation</source>
        <translation>Activer la navigation spatiale</translation>
    </message>
    <message>
        <source>Mouse wheel scrolls</source>
        <translation>La molette fait défiler</translation>
    </message>
    <message>
        <source>lines on page</source>
        <translation>lignes sur la page</translation>
    </message>
    <message>
        <source>Default zoom on pages: </source>
        <translation>Zoom par défaut des pages : </translation>
    </message>
</context>
<context>
    <name>Kv::WebPage</name>
    <message>
        <source>This page was not loaded</source>
        <translation>Cette page n’a pas été chargée</translation>
    </message>
    <message>
        <source>The manual proxy in the settings cannot be used. So that nothing goes out without it, Kelvra loads no page until it is corrected: choose a usable proxy or the system proxy configuration on the Proxy page of the preferences.</source>
        <translation>Le proxy manuel des paramètres ne peut pas être utilisé. Pour que rien ne sorte sans lui, Kelvra ne charge aucune page tant qu’il n’est pas corrigé : choisissez un proxy utilisable ou la configuration proxy du système dans la page Proxy des préférences.</translation>
    </message>
    <message>
        <source>JavaScript Confirm</source>
        <translation>Confirmation JavaScript</translation>
    </message>
    <message>
        <source>JavaScript Prompt</source>
        <translation>Saisie JavaScript</translation>
    </message>
    <message>
        <source>JavaScript Alert</source>
        <translation>Alerte JavaScript</translation>
    </message>
    <message>
        <source>Prevent this page from creating additional dialogues box.</source>
        <translation>Empêcher cette page d&apos;ouvrir d&apos;autres boîtes de dialogue.</translation>
    </message>
    <message>
        <source>Kelvra is unable to process the &lt;b&gt;%1&lt;/b&gt; protocol. Do you want Kelvra to try to open the llink b&gt;%2%&lt;/b&gt; with an external application?</source>
        <translation>Kelvra ne sait pas traiter le protocole &lt;b&gt;%1&lt;/b&gt;. Voulez-vous que Kelvra essaie d&apos;ouvrir le lien &lt;b&gt;%2&lt;/b&gt; avec une application externe ?</translation>
    </message>
    <message>
        <source>Request of an external protocol</source>
        <translation>Demande d&apos;un protocole externe</translation>
    </message>
    <message>
        <source>Remember my action for this protocol</source>
        <translation>Retenir mon choix pour ce protocole</translation>
    </message>
</context>
<context>
    <name>Kv::WebTab</name>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <source>%1 - Kelvra</source>
        <translation>%1 - Kelvra</translation>
    </message>
    <message>
        <source>Home Page</source>
        <translation>Page d&apos;accueil</translation>
    </message>
    <message>
        <source>New Tab</source>
        <translation>Nouvel onglet</translation>
    </message>
    <message>
        <source>Empty page</source>
        <translation>Page vide</translation>
    </message>
</context>
<context>
    <name>Kv::WebView</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <source>&amp;Cut</source>
        <translation>Co&amp;uper</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>C&amp;oller</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Recharger</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>Arrê&amp;ter</translation>
    </message>
    <message>
        <source>No suggestions</source>
        <translation>Aucune suggestion</translation>
    </message>
    <message>
        <source>Open link in new &amp;window</source>
        <translation>Ouvrir le lien dans une nouvelle &amp;fenêtre</translation>
    </message>
    <message>
        <source>B&amp;ookmark link</source>
        <translation>&amp;Marquer le lien</translation>
    </message>
    <message>
        <source>&amp;Save link as...</source>
        <translation>Enregistrer le lien &amp;sous...</translation>
    </message>
    <message>
        <source>&amp;Copy link address</source>
        <translation>&amp;Copier l&apos;adresse du lien</translation>
    </message>
    <message>
        <source>Show i&amp;mage</source>
        <translation>Afficher l&apos;i&amp;mage</translation>
    </message>
    <message>
        <source>Copy image</source>
        <translation>Copier l&apos;image</translation>
    </message>
    <message>
        <source>Copy image ad&amp;dress</source>
        <translation>Copier l&apos;a&amp;dresse de l&apos;image</translation>
    </message>
    <message>
        <source>&amp;Save image as...</source>
        <translation>Enregistrer l&apos;image &amp;sous...</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Lecture</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>Un&amp;mute</source>
        <translation>Réactiver le &amp;son</translation>
    </message>
    <message>
        <source>&amp;Mute</source>
        <translation>Couper le &amp;son</translation>
    </message>
    <message>
        <source>&amp;Copy media address</source>
        <translation>&amp;Copier l&apos;adresse du média</translation>
    </message>
    <message>
        <source>Save media to &amp;disk</source>
        <translation>Enregistrer le média sur le &amp;disque</translation>
    </message>
    <message>
        <source>Dictionary</source>
        <translation>Dictionnaire</translation>
    </message>
    <message>
        <source>Go to &amp;web address</source>
        <translation>Aller à l&apos;adresse &amp;web</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Reculer</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Avancer</translation>
    </message>
    <message>
        <source>Book&amp;mark page</source>
        <translation>&amp;Marquer la page</translation>
    </message>
    <message>
        <source>&amp;Save page as...</source>
        <translation>Enregistrer la page &amp;sous...</translation>
    </message>
    <message>
        <source>&amp;Copy page link</source>
        <translation>&amp;Copier le lien de la page</translation>
    </message>
    <message>
        <source>Select &amp;all</source>
        <translation>&amp;Tout sélectionner</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Start after crash</source>
        <translation>Démarrage après un plantage</translation>
    </message>
    <message>
        <source>You are starting Kelvra after a crash. What would you like to do?</source>
        <translation>Vous démarrez Kelvra après un plantage. Que voulez-vous faire ?</translation>
    </message>
    <message>
        <source>Start New Session</source>
        <translation>Démarrer une nouvelle session</translation>
    </message>
    <message>
        <source>Restore Session</source>
        <translation>Restaurer la session</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Échec</translation>
    </message>
    <message>
        <source>This command need one argument!</source>
        <translation>Cette commande demande un argument !</translation>
    </message>
    <message>
        <source>The argument is unknow</source>
        <translation>L&apos;argument est inconnu</translation>
    </message>
    <message>
        <source>Cannot start new browser process for private browsing! </source>
        <translation>Impossible de lancer un nouveau processus du navigateur pour la navigation privée ! </translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Kelvra: Incompatible profile version</source>
        <translation>Kelvra : version de profil incompatible</translation>
    </message>
    <message>
        <source>Incompatible profile version has been detected. To avoid losing your profile data, they were backed up in following file:&lt;br/&gt;&lt;br/&gt;&lt;b&gt;%1&lt;br/&gt;&lt;/b&gt;</source>
        <translation>Une version de profil incompatible a été détectée. Pour ne pas perdre les données de votre profil, elles ont été sauvegardées dans le fichier suivant :&lt;br/&gt;&lt;br/&gt;&lt;b&gt;%1&lt;br/&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Kelvra: Damaged browsing data</source>
        <translation>Kelvra : données de navigation endommagées</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>The browsing-data database (history, site icons, logins) could not be read. It was kept as:
%1
Nothing in it could be read; a new, empty one is used.</source>
        <translation>La base des données de navigation (historique, icônes des sites, identifiants) n&apos;a pas pu être lue. Elle a été gardée sous :
%1
Rien n&apos;a pu y être lu ; une nouvelle base vide est utilisée.</translation>
    </message>
    <message>
        <source>The browsing-data database (history, site icons, logins) could not be read. It was kept as:
%1
What could still be read was carried over to a new one: %2.</source>
        <translation>La base des données de navigation (historique, icônes des sites, identifiants) n&apos;a pas pu être lue. Elle a été gardée sous :
%1
Ce qui pouvait encore être lu a été repris dans une nouvelle base : %2.</translation>
    </message>
    <message>
        <source>Kelvra: Start profile not found</source>
        <translation>Kelvra : profil de démarrage introuvable</translation>
    </message>
    <message>
        <source>The start profile &quot;%1&quot; named in the profiles file did not exist; a new, empty profile of that name was made.
The other profiles: %2</source>
        <translation>Le profil de démarrage « %1 » nommé dans le fichier des profils n&apos;existait pas ; un nouveau profil vide de ce nom a été créé.
Les autres profils : %2</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>Some lines of the profiles file could not be read; the start profile was read from the others.</source>
        <translation>Certaines lignes du fichier des profils n&apos;ont pas pu être lues ; le profil de démarrage a été lu dans les autres.</translation>
    </message>
    <message>
        <source>The profiles file could not be read or names no usable start profile (the profiles: %1).</source>
        <translation>Le fichier des profils n&apos;a pas pu être lu ou ne nomme aucun profil de démarrage utilisable (les profils : %1).</translation>
    </message>
    <message>
        <source>
The damaged file was kept as:
%1</source>
        <translation>
Le fichier endommagé a été conservé sous :
%1</translation>
    </message>
    <message>
        <source>Kelvra: Damaged profiles file</source>
        <translation>Kelvra : fichier des profils endommagé</translation>
    </message>
    <message>
        <source>
Kelvra started with the profile &quot;%1&quot;.</source>
        <translation>
Kelvra a démarré avec le profil « %1 ».</translation>
    </message>
    <message>
        <source>Kelvra: Profile cannot be opened</source>
        <translation>Kelvra : le profil ne peut pas être ouvert</translation>
    </message>
    <message>
        <source>The start profile &quot;%1&quot; named in the profiles file cannot be opened: its folder cannot be made (%2).
%3
Kelvra started with the profile &quot;%4&quot;.</source>
        <translation>Le profil de démarrage « %1 » nommé dans le fichier des profils ne peut pas être ouvert : son dossier ne peut pas être créé (%2).
%3
Kelvra a démarré avec le profil « %4 ».</translation>
    </message>
</context>
<context>
    <name>SingleApplication</name>
    <message>
        <source>Kelvra: Cannot start</source>
        <translation>Kelvra : démarrage impossible</translation>
    </message>
    <message>
        <source>Kelvra cannot start: the files through which one start of Kelvra finds another cannot be made in the folder &quot;%1&quot; (%2).
Start Kelvra with the variable TMPDIR naming a folder of your own that you can write to, for example:
TMPDIR=&quot;$HOME/tmp&quot; kelvra</source>
        <translation>Kelvra ne peut pas démarrer : les fichiers par lesquels un démarrage de Kelvra en trouve un autre ne peuvent pas être créés dans le dossier « %1 » (%2).
Démarrez Kelvra avec la variable TMPDIR désignant un dossier à vous dans lequel vous pouvez écrire, par exemple :
TMPDIR=&quot;$HOME/tmp&quot; kelvra</translation>
    </message>
</context>
</TS>
