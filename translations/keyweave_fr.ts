<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version :</translation>
    </message>
    <message>
        <source>Build date:</source>
        <translation>Compilé le :</translation>
    </message>
    <message>
        <source>Programming:</source>
        <translation>Auteurs :</translation>
    </message>
    <message>
        <source>© 2026 Keyweave authors</source>
        <translation>© 2026 auteurs de Keyweave</translation>
    </message>
</context>
<context>
    <name>ApplicationSettings</name>
    <message>
        <source>Settings not saved: %1 cannot be written.</source>
        <translation>Paramètres non enregistrés : impossible d’écrire %1.</translation>
    </message>
</context>
<context>
    <name>CKaldenoPlugin</name>
    <message>
        <source>%1: invalid plugin file!

%2</source>
        <translation>%1 : fichier de plugin non valide !

%2</translation>
    </message>
    <message>
        <source>Read error</source>
        <translation>Erreur de lecture</translation>
    </message>
    <message numerus="yes">
        <source>

%n more invalid plugin files: see Show Details.</source>
        <translation>
            <numerusform>

%n autre fichier de plugin non valide : voir « Montrer les détails ».</numerusform>
            <numerusform>

%n autres fichiers de plugin non valides : voir « Montrer les détails ».</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CPreset</name>
    <message>
        <source>Read warning</source>
        <translation>Avertissement de lecture</translation>
    </message>
    <message>
        <source>Preset file %1 was read, but line %2 holds bytes that are not %3 text.
They are shown as �, and saving the preset writes � in their place.</source>
        <translation>Le preset %1 a été lu, mais la ligne %2 contient des octets qui ne sont pas du texte %3.
Ils sont affichés comme �, et l’enregistrement du preset écrit � à leur place.</translation>
    </message>
    <message>
        <source>Save warning</source>
        <translation>Avertissement d’enregistrement</translation>
    </message>
    <message>
        <source>Preset file %1 was saved, but these entries will read back changed from it:
%2

A description cannot keep a line break, text that %3 cannot hold, or a trailing backslash before a description with a comma.</source>
        <translation>Le preset %1 a été enregistré, mais ces entrées seront relues modifiées :
%2

Une description ne peut garder ni saut de ligne, ni texte que %3 ne peut représenter, ni barre oblique inverse finale devant une description contenant une virgule.</translation>
    </message>
    <message>
        <source>Open Novalt Keyboard Preset</source>
        <translation>Ouvrir un preset de clavier Novalt</translation>
    </message>
    <message>
        <source>Save Novalt Keyboard Preset</source>
        <translation>Enregistrer le preset de clavier Novalt</translation>
    </message>
    <message>
        <source>Files (*.kwp)</source>
        <translation>Fichiers (*.kwp)</translation>
    </message>
    <message>
        <source>Read error</source>
        <translation>Erreur de lecture</translation>
    </message>
    <message>
        <source>Error during reading preset file %1
%2</source>
        <translation>Erreur lors de la lecture du preset %1
%2</translation>
    </message>
    <message>
        <source>Error during reading preset file %1
Linecount of file incorrect: %2</source>
        <translation>Erreur lors de la lecture du preset %1
Nombre de lignes incorrect : %2</translation>
    </message>
    <message>
        <source>Error during reading preset file %1
Line %2: %3</source>
        <translation>Erreur lors de la lecture du preset %1
Ligne %2 : %3</translation>
    </message>
    <message>
        <source>Write error</source>
        <translation>Erreur d’écriture</translation>
    </message>
    <message>
        <source>Error during writing preset file %1
%2</source>
        <translation>Erreur lors de l’écriture du preset %1
%2</translation>
    </message>
</context>
<context>
    <name>Ckeycodes</name>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Échap</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>L_Ctrl</source>
        <translation>L_Ctrl</translation>
    </message>
    <message>
        <source>L_Alt</source>
        <translation>L_Alt</translation>
    </message>
    <message>
        <source>L_Shift</source>
        <translation>L_Maj</translation>
    </message>
    <message>
        <source>L_Win</source>
        <translation>L_Win</translation>
    </message>
    <message>
        <source>R_Ctrl</source>
        <translation>R_Ctrl</translation>
    </message>
    <message>
        <source>R_Alt</source>
        <translation>R_Alt</translation>
    </message>
    <message>
        <source>R_Shift</source>
        <translation>R_Maj</translation>
    </message>
    <message>
        <source>R_Win</source>
        <translation>R_Win</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Espace</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Entrée</translation>
    </message>
    <message>
        <source>Arrow Left</source>
        <translation>Flèche gauche</translation>
    </message>
    <message>
        <source>Arrow Right</source>
        <translation>Flèche droite</translation>
    </message>
    <message>
        <source>Arrow Up</source>
        <translation>Flèche haut</translation>
    </message>
    <message>
        <source>Arrow Down</source>
        <translation>Flèche bas</translation>
    </message>
    <message>
        <source>Scroll Lock</source>
        <translation>Arrêt défil</translation>
    </message>
    <message>
        <source>Print Screen</source>
        <translation>Impr écran</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Inser</translation>
    </message>
    <message>
        <source>Pause/Break</source>
        <translation>Pause/Attn</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Début</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Suppr</translation>
    </message>
    <message>
        <source>Page Up</source>
        <translation>Page préc</translation>
    </message>
    <message>
        <source>Page Down</source>
        <translation>Page suiv</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Retour arr.</translation>
    </message>
    <message>
        <source>Numpad %1</source>
        <translation>Pavé num %1</translation>
    </message>
    <message>
        <source>Numpad /</source>
        <translation>Pavé num /</translation>
    </message>
    <message>
        <source>Numpad *</source>
        <translation>Pavé num *</translation>
    </message>
    <message>
        <source>Numpad -</source>
        <translation>Pavé num -</translation>
    </message>
    <message>
        <source>Numpad +</source>
        <translation>Pavé num +</translation>
    </message>
    <message>
        <source>Numpad .</source>
        <translation>Pavé num .</translation>
    </message>
</context>
<context>
    <name>ConsoleConnection</name>
    <message>
        <source>Console not found: waiting for it to be plugged in</source>
        <translation>Console introuvable : en attente de son branchement</translation>
    </message>
    <message>
        <source>Console disconnected: waiting for it to come back</source>
        <translation>Console déconnectée : en attente de son retour</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
</context>
<context>
    <name>ConsoleView</name>
    <message>
        <source>STOP</source>
        <translation>ARRÊTER</translation>
    </message>
    <message>
        <source>START</source>
        <translation>DÉMARRER</translation>
    </message>
</context>
<context>
    <name>ControlSources</name>
    <message>
        <source>Switch %1</source>
        <translation>Touche %1</translation>
    </message>
    <message>
        <source>Encoder Switch</source>
        <translation>Bouton de l’encodeur</translation>
    </message>
    <message>
        <source>Encoder Increment</source>
        <translation>Encodeur en avant</translation>
    </message>
    <message>
        <source>Encoder Decrement</source>
        <translation>Encodeur en arrière</translation>
    </message>
    <message>
        <source>Switch %1 (P)</source>
        <translation>Touche %1 (P)</translation>
    </message>
    <message>
        <source>Encoder switch (P)</source>
        <translation>Bouton encodeur (P)</translation>
    </message>
    <message>
        <source>Encoder increment</source>
        <translation>Encodeur en avant</translation>
    </message>
    <message>
        <source>Encoder decrement</source>
        <translation>Encodeur en arrière</translation>
    </message>
    <message>
        <source>Switch %1 (R)</source>
        <translation>Touche %1 (R)</translation>
    </message>
    <message>
        <source>Encoder switch (R)</source>
        <translation>Bouton encodeur (R)</translation>
    </message>
</context>
<context>
    <name>DesktopIntegration</name>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Arrêté</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>En marche</translation>
    </message>
    <message>
        <source>Console disconnected. Keyweave is waiting for it to come back.</source>
        <translation>Console déconnectée. Keyweave attend son retour.</translation>
    </message>
    <message>
        <source>Console connected again. Running.</source>
        <translation>Console reconnectée. En marche.</translation>
    </message>
    <message>
        <source>Preset: %1</source>
        <translation>Preset : %1</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Keystroke Configuration Editor</source>
        <translation>Éditeur de raccourcis clavier</translation>
    </message>
    <message>
        <source>Source Select:</source>
        <translation>Source :</translation>
    </message>
    <message>
        <source>Source Pressed Action</source>
        <translation>Action à l’appui</translation>
    </message>
    <message>
        <source>Key 1:</source>
        <translation>Touche 1</translation>
    </message>
    <message>
        <source>Key 2:</source>
        <translation>Touche 2</translation>
    </message>
    <message>
        <source>Key 3:</source>
        <translation>Touche 3</translation>
    </message>
    <message>
        <source>Keystroke Action</source>
        <translation>Ordre des touches</translation>
    </message>
    <message>
        <source>Release -&gt; Press</source>
        <translation>Relâcher -&gt; Appuyer</translation>
    </message>
    <message>
        <source>Press -&gt; Release (default)</source>
        <translation>Appuyer -&gt; Relâcher (défaut)</translation>
    </message>
    <message>
        <source>Predefined playout functions:</source>
        <translation>Fonctions de diffusion prédéfinies :</translation>
    </message>
    <message>
        <source>Action Description:</source>
        <translation>Description :</translation>
    </message>
    <message>
        <source>Source Released Action</source>
        <translation>Action au relâchement</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Fill the three keys by pressing the combination on the PC&apos;s keyboard</source>
        <translation>Remplir les trois touches en appuyant sur la combinaison au clavier du PC</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Saisir</translation>
    </message>
    <message>
        <source>Keys cannot be recorded on this desktop</source>
        <translation>Impossible de saisir des touches sur ce bureau</translation>
    </message>
    <message>
        <source>Press the key combination... (Esc to cancel)</source>
        <translation>Appuyez sur la combinaison... (Échap pour annuler)</translation>
    </message>
    <message>
        <source>%1 is not a key of the table</source>
        <translation>%1 n&apos;est pas une touche de la table</translation>
    </message>
    <message>
        <source>An action holds at most three keys</source>
        <translation>Une action compte au plus trois touches</translation>
    </message>
</context>
<context>
    <name>FocusPresets</name>
    <message>
        <source>Preset for %1 not loaded. %2</source>
        <translation>Preset pour %1 non chargé. %2</translation>
    </message>
</context>
<context>
    <name>FocusRules</name>
    <message>
        <source>The mapping has unsaved changes: the preset does not follow the focused application until they are saved.</source>
        <translation>L&apos;affectation a des modifications non enregistrées : le preset ne suit l&apos;application active qu&apos;une fois celles-ci enregistrées.</translation>
    </message>
    <message>
        <source>The focused application (unknown)</source>
        <translation>L&apos;application active (inconnue)</translation>
    </message>
    <message>
        <source>Keys held back: %1 is not %2</source>
        <translation>Touches retenues : %1 n&apos;est pas %2</translation>
    </message>
</context>
<context>
    <name>KeyInjectorFactory</name>
    <message>
        <source>Keyweave types keys only into the X11 applications of this Wayland session, not into Wayland applications.</source>
        <translation>Keyweave ne tape les touches que dans les applications X11 de cette session Wayland, pas dans les applications Wayland.</translation>
    </message>
    <message>
        <source> For all applications: </source>
        <translation> Pour toutes les applications : </translation>
    </message>
    <message>
        <source>Keyweave cannot type keys: </source>
        <translation>Keyweave ne peut pas taper de touches : </translation>
    </message>
</context>
<context>
    <name>LearnDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Attribuer la fonction</translation>
    </message>
    <message>
        <source>Playout function:</source>
        <translation>Fonction de diffusion :</translation>
    </message>
    <message>
        <source>Function controlled by:</source>
        <translation>Déclenchée par :</translation>
    </message>
    <message>
        <source>Pressed</source>
        <translation>Appuyé</translation>
    </message>
    <message>
        <source>Released</source>
        <translation>Relâché</translation>
    </message>
    <message>
        <source>Pressed   (fader UP)</source>
        <translation>Appuyé   (fader HAUT)</translation>
    </message>
    <message>
        <source>Released  (fader DOWN)</source>
        <translation>Relâché  (fader BAS)</translation>
    </message>
    <message>
        <source>This control cannot be mapped yet.</source>
        <translation>Commande pas encore attribuable.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source> &gt;&gt; NON-STOP ACTIVE! &lt;&lt;</source>
        <translation> &gt;&gt; NON-STOP ACTIF ! &lt;&lt;</translation>
    </message>
    <message>
        <source>Service</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>START</source>
        <translation>DÉMARRER</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
    <message>
        <source>Choose Playout Plugin</source>
        <translation>Plugin de diffusion</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom&#x202f;:</translation>
    </message>
    <message>
        <source>Vendor:</source>
        <translation>Auteur&#x202f;:</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Vers.&#x202f;:</translation>
    </message>
    <message>
        <source>#func:</source>
        <translation>#fonc.&#x202f;:</translation>
    </message>
    <message>
        <source>Quick Function Learn</source>
        <translation>Apprentissage rapide</translation>
    </message>
    <message>
        <source>Learn</source>
        <translation>Lancer</translation>
    </message>
    <message>
        <source>USB Channels</source>
        <translation>Canaux USB</translation>
    </message>
    <message>
        <source>Source Group Selection</source>
        <translation>Groupe de sources</translation>
    </message>
    <message>
        <source>Control Module</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>Source Action</source>
        <translation>Action de la source</translation>
    </message>
    <message>
        <source>Pressed (P)</source>
        <translation>Appuyé (P)</translation>
    </message>
    <message>
        <source>Released (R)</source>
        <translation>Relâché (R)</translation>
    </message>
    <message>
        <source>Virtual Keyboard Mapping</source>
        <translation>Affectation du clavier virtuel</translation>
    </message>
    <message>
        <source>Keystroke:</source>
        <translation>Touches :</translation>
    </message>
    <message>
        <source>Strokeaction:</source>
        <translation>Ordre :</translation>
    </message>
    <message>
        <source>Action Description:</source>
        <translation>Description :</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>Auto Connect</source>
        <translation>Connexion automatique</translation>
    </message>
    <message>
        <source>Start with the desktop session</source>
        <translation>Démarrer avec la session de bureau</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>- none -</source>
        <translation>- aucun -</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Reset configuration</source>
        <translation>Réinitialiser la configuration</translation>
    </message>
    <message>
        <source>This operation resets the entire configuration
Save current configuration?</source>
        <translation>Cette opération réinitialise toute la configuration
Enregistrer la configuration actuelle ?</translation>
    </message>
    <message>
        <source>NOVALT firmware v%1.%2</source>
        <translation>Firmware NOVALT v%1.%2</translation>
    </message>
    <message>
        <source>Focused Application</source>
        <translation>Application active</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>Preset: none</source>
        <translation>Preset : aucun</translation>
    </message>
    <message>
        <source>Preset: %1</source>
        <translation>Preset : %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
</context>
<context>
    <name>PluginReader</name>
    <message>
        <source>Error: Parse error at line %1, column %2: %3</source>
        <translation>Erreur : erreur de syntaxe ligne %1, colonne %2 : %3</translation>
    </message>
    <message>
        <source>Error: File too large: %1 bytes; a plugin file holds at most %2 bytes.</source>
        <translation>Erreur : fichier trop volumineux : %1 octets ; un fichier de plugin contient au plus %2 octets.</translation>
    </message>
    <message>
        <source>A plugin file may not declare entities or attribute lists.</source>
        <translation>Un fichier de plugin ne peut déclarer ni entités ni listes d’attributs.</translation>
    </message>
    <message>
        <source>Elements nest more than %1 deep.</source>
        <translation>Les éléments sont imbriqués sur plus de %1 niveaux.</translation>
    </message>
    <message>
        <source>The document holds more than %1 nodes.</source>
        <translation>Le document contient plus de %1 nœuds.</translation>
    </message>
    <message>
        <source>The document holds too many nodes for a file of its size.</source>
        <translation>Le document contient trop de nœuds pour un fichier de cette taille.</translation>
    </message>
    <message>
        <source>An element has more than %1 attributes.</source>
        <translation>Un élément a plus de %1 attributs.</translation>
    </message>
    <message>
        <source>In function: %1</source>
        <translation>Dans la fonction : %1</translation>
    </message>
    <message>
        <source>
tag &lt;%1&gt; should be &lt;%2&gt;</source>
        <translation>
la balise &lt;%1&gt; devrait être &lt;%2&gt;</translation>
    </message>
    <message>
        <source>
 #keys unequals 3 in  &lt;keystroke&gt;</source>
        <translation>
 le nombre de touches dans &lt;keystroke&gt; n’est pas 3</translation>
    </message>
    <message>
        <source>root element is not &lt;novaltplugin&gt;</source>
        <translation>l’élément racine n’est pas &lt;novaltplugin&gt;</translation>
    </message>
    <message>
        <source>None or duplicate &lt;%1&gt; elements found</source>
        <translation>Élément &lt;%1&gt; absent ou en double</translation>
    </message>
    <message>
        <source>%1 functions found, while %2 specified in &lt;nfunctions&gt; tag</source>
        <translation>%1 fonctions trouvées, alors que la balise &lt;nfunctions&gt; en indique %2</translation>
    </message>
</context>
<context>
    <name>PresetFile</name>
    <message>
        <source>The file holds %1 bytes; a preset file holds at most %2.</source>
        <translation>Le fichier contient %1 octets ; un preset en contient au plus %2.</translation>
    </message>
    <message>
        <source>fewer than %1 fields</source>
        <translation>moins de %1 champs</translation>
    </message>
    <message>
        <source>entry index %1 is not between 0 and %2</source>
        <translation>le numéro d’entrée %1 n’est pas compris entre 0 et %2</translation>
    </message>
    <message>
        <source>This is a folder, not a file.</source>
        <translation>C’est un dossier, pas un fichier.</translation>
    </message>
    <message>
        <source>This is not a regular file.</source>
        <translation>Ce n’est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>Preset file %1: line count of file incorrect: %2</source>
        <translation>Preset %1 : nombre de lignes incorrect : %2</translation>
    </message>
    <message>
        <source>Preset file %1: line %2: %3</source>
        <translation>Preset %1 : ligne %2 : %3</translation>
    </message>
    <message>
        <source>Preset file %1 not written: %2</source>
        <translation>Preset %1 non écrit : %2</translation>
    </message>
    <message>
        <source>Preset file %1: %2</source>
        <translation>Preset %1 : %2</translation>
    </message>
</context>
<context>
    <name>PresetOpener</name>
    <message>
        <source>Read error</source>
        <translation>Erreur de lecture</translation>
    </message>
    <message>
        <source>Cannot open preset file
%1</source>
        <translation>Impossible d’ouvrir le preset
%1</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Do you want to save your changes?
</source>
        <translation>Voulez-vous enregistrer vos modifications ?
</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Preset Settings</source>
        <translation>Paramètres des presets</translation>
    </message>
    <message>
        <source>Preset Directory:</source>
        <translation>Dossier :</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Load preset at startup</source>
        <translation>Preset au démarrage</translation>
    </message>
    <message>
        <source>Keyboard layout for typed keys:</source>
        <translation>Disposition pour les touches tapées :</translation>
    </message>
    <message>
        <source>Applies to keys typed through uinput (Wayland); under X11 keys
follow the X server&apos;s layout. Choose a layout where Automatic is
wrong, as in a virtual machine or a remote desktop.</source>
        <translation>S’applique aux touches tapées via uinput (Wayland) ; sous X11, elles
suivent la disposition du serveur X. Choisissez une disposition si
Automatique se trompe (machine virtuelle, bureau à distance).</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Ouvrir un dossier</translation>
    </message>
    <message>
        <source>Select Startup Preset</source>
        <translation>Choisir le preset de démarrage</translation>
    </message>
    <message>
        <source>Files (*.kwp)</source>
        <translation>Fichiers (*.kwp)</translation>
    </message>
    <message>
        <source>Presets for applications (used while they have the focus):</source>
        <translation>Presets par application (utilisés tant qu&apos;elle est active) :</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>Preset file</source>
        <translation>Fichier de preset</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Take the focused application</source>
        <translation>Prendre l&apos;application active</translation>
    </message>
    <message>
        <source>Type only into:</source>
        <translation>Seulement dans :</translation>
    </message>
    <message>
        <source>application ids separated by ; (empty: any)</source>
        <translation>identifiants d&apos;application séparés par ; (vide : toutes)</translation>
    </message>
    <message>
        <source>When the focused application is unknown:</source>
        <translation>Quand l&apos;application active est inconnue :</translation>
    </message>
    <message>
        <source>Type the keys</source>
        <translation>Taper les touches</translation>
    </message>
    <message>
        <source>Hold the keys back</source>
        <translation>Retenir les touches</translation>
    </message>
    <message>
        <source>This desktop does not tell which application has the focus.</source>
        <translation>Ce bureau n&apos;indique pas quelle application est active.</translation>
    </message>
    <message>
        <source>Select Preset for an Application</source>
        <translation>Choisir le preset d&apos;une application</translation>
    </message>
    <message>
        <source>Now click the application</source>
        <translation>Cliquez maintenant sur l&apos;application</translation>
    </message>
</context>
<context>
    <name>StartUpReport</name>
    <message>
        <source>Start-up preset not loaded. %1</source>
        <translation>Preset de démarrage non chargé. %1</translation>
    </message>
</context>
<context>
    <name>WindowsAutostart</name>
    <message>
        <source>Cannot open the Run key of the registry</source>
        <translation>Impossible d'ouvrir la clé Run du registre</translation>
    </message>
    <message>
        <source>Cannot add Keyweave to the Run key</source>
        <translation>Impossible d'ajouter Keyweave à la clé Run</translation>
    </message>
    <message>
        <source>Cannot remove Keyweave from the Run key</source>
        <translation>Impossible de retirer Keyweave de la clé Run</translation>
    </message>
    <message>
        <source>%1 (Windows error %2)</source>
        <translation>%1 (erreur Windows %2)</translation>
    </message>
</context>
<context>
    <name>XdgAutostart</name>
    <message>
        <source>Cannot remove %1: %2</source>
        <translation>Impossible de supprimer %1 : %2</translation>
    </message>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Impossible de créer le dossier %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Impossible d’écrire %1 : %2</translation>
    </message>
</context>
<context>
    <name>kaldenocommunication</name>
    <message>
        <source>Communication error</source>
        <translation>Erreur de communication</translation>
    </message>
    <message>
        <source>Zentmar Novalt console not found!
Make sure the device is connected</source>
        <translation>Console Zentmar Novalt introuvable !
Vérifiez que l’appareil est branché</translation>
    </message>
</context>
<context>
    <name>learner</name>
    <message>
        <source>Quick function learner</source>
        <translation>Apprentissage rapide</translation>
    </message>
    <message>
        <source>Press a switch, rotate encoder or start fader... </source>
        <translation>Actionnez une commande de la console... </translation>
    </message>
    <message>
        <source>Waiting....</source>
        <translation>En attente....</translation>
    </message>
</context>
</TS>
