<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Build date:</source>
        <translation>Erstellt am:</translation>
    </message>
    <message>
        <source>Programming:</source>
        <translation>Entwicklung:</translation>
    </message>
    <message>
        <source>© 2026 Keyweave authors</source>
        <translation>© 2026 Keyweave-Autoren</translation>
    </message>
</context>
<context>
    <name>ApplicationSettings</name>
    <message>
        <source>Settings not saved: %1 cannot be written.</source>
        <translation>Einstellungen nicht gespeichert: %1 kann nicht geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>CKaldenoPlugin</name>
    <message>
        <source>%1: invalid plugin file!

%2</source>
        <translation>%1: ungültige Plugin-Datei!

%2</translation>
    </message>
    <message>
        <source>Read error</source>
        <translation>Lesefehler</translation>
    </message>
    <message numerus="yes">
        <source>

%n more invalid plugin files: see Show Details.</source>
        <translation>
            <numerusform>

%n weitere ungültige Plugin-Datei: siehe „Details einblenden“.</numerusform>
            <numerusform>

%n weitere ungültige Plugin-Dateien: siehe „Details einblenden“.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CPreset</name>
    <message>
        <source>Read warning</source>
        <translation>Warnung beim Lesen</translation>
    </message>
    <message>
        <source>Preset file %1 was read, but line %2 holds bytes that are not %3 text.
They are shown as �, and saving the preset writes � in their place.</source>
        <translation>Die Preset-Datei %1 wurde gelesen, aber Zeile %2 enthält Bytes, die kein %3-Text sind.
Sie werden als � angezeigt, und beim Speichern des Presets wird an ihrer Stelle � geschrieben.</translation>
    </message>
    <message>
        <source>Save warning</source>
        <translation>Warnung beim Speichern</translation>
    </message>
    <message>
        <source>Preset file %1 was saved, but these entries will read back changed from it:
%2

A description cannot keep a line break, text that %3 cannot hold, or a trailing backslash before a description with a comma.</source>
        <translation>Die Preset-Datei %1 wurde gespeichert, aber diese Einträge werden verändert zurückgelesen:
%2

Eine Beschreibung kann keinen Zeilenumbruch enthalten, keinen Text, den %3 nicht darstellen kann, und keinen abschließenden Backslash vor einer Beschreibung mit Komma.</translation>
    </message>
    <message>
        <source>Open Novalt Keyboard Preset</source>
        <translation>Novalt-Tastatur-Preset öffnen</translation>
    </message>
    <message>
        <source>Save Novalt Keyboard Preset</source>
        <translation>Novalt-Tastatur-Preset speichern</translation>
    </message>
    <message>
        <source>Files (*.kwp)</source>
        <translation>Dateien (*.kwp)</translation>
    </message>
    <message>
        <source>Read error</source>
        <translation>Lesefehler</translation>
    </message>
    <message>
        <source>Error during reading preset file %1
%2</source>
        <translation>Fehler beim Lesen der Preset-Datei %1
%2</translation>
    </message>
    <message>
        <source>Error during reading preset file %1
Linecount of file incorrect: %2</source>
        <translation>Fehler beim Lesen der Preset-Datei %1
Falsche Zeilenzahl: %2</translation>
    </message>
    <message>
        <source>Error during reading preset file %1
Line %2: %3</source>
        <translation>Fehler beim Lesen der Preset-Datei %1
Zeile %2: %3</translation>
    </message>
    <message>
        <source>Write error</source>
        <translation>Schreibfehler</translation>
    </message>
    <message>
        <source>Error during writing preset file %1
%2</source>
        <translation>Fehler beim Schreiben der Preset-Datei %1
%2</translation>
    </message>
</context>
<context>
    <name>Ckeycodes</name>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>L_Ctrl</source>
        <translation>L_Strg</translation>
    </message>
    <message>
        <source>L_Alt</source>
        <translation>L_Alt</translation>
    </message>
    <message>
        <source>L_Shift</source>
        <translation>L_Shift</translation>
    </message>
    <message>
        <source>L_Win</source>
        <translation>L_Win</translation>
    </message>
    <message>
        <source>R_Ctrl</source>
        <translation>R_Strg</translation>
    </message>
    <message>
        <source>R_Alt</source>
        <translation>R_Alt</translation>
    </message>
    <message>
        <source>R_Shift</source>
        <translation>R_Shift</translation>
    </message>
    <message>
        <source>R_Win</source>
        <translation>R_Win</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Leertaste</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>Arrow Left</source>
        <translation>Pfeil links</translation>
    </message>
    <message>
        <source>Arrow Right</source>
        <translation>Pfeil rechts</translation>
    </message>
    <message>
        <source>Arrow Up</source>
        <translation>Pfeil hoch</translation>
    </message>
    <message>
        <source>Arrow Down</source>
        <translation>Pfeil runter</translation>
    </message>
    <message>
        <source>Scroll Lock</source>
        <translation>Rollen</translation>
    </message>
    <message>
        <source>Print Screen</source>
        <translation>Druck</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Einfg</translation>
    </message>
    <message>
        <source>Pause/Break</source>
        <translation>Pause/Untbr</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Pos1</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Entf</translation>
    </message>
    <message>
        <source>Page Up</source>
        <translation>Bild auf</translation>
    </message>
    <message>
        <source>Page Down</source>
        <translation>Bild ab</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Rücktaste</translation>
    </message>
    <message>
        <source>Numpad %1</source>
        <translation>Num %1</translation>
    </message>
    <message>
        <source>Numpad /</source>
        <translation>Num /</translation>
    </message>
    <message>
        <source>Numpad *</source>
        <translation>Num *</translation>
    </message>
    <message>
        <source>Numpad -</source>
        <translation>Num -</translation>
    </message>
    <message>
        <source>Numpad +</source>
        <translation>Num +</translation>
    </message>
    <message>
        <source>Numpad .</source>
        <translation>Num ,</translation>
    </message>
</context>
<context>
    <name>ConsoleConnection</name>
    <message>
        <source>Console not found: waiting for it to be plugged in</source>
        <translation>Pult nicht gefunden: warte, bis es angeschlossen wird</translation>
    </message>
    <message>
        <source>Console disconnected: waiting for it to come back</source>
        <translation>Pult getrennt: warte, bis es wieder da ist</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Nicht verbunden</translation>
    </message>
</context>
<context>
    <name>ConsoleView</name>
    <message>
        <source>STOP</source>
        <translation>STOPP</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
</context>
<context>
    <name>ControlSources</name>
    <message>
        <source>Switch %1</source>
        <translation>Taste %1</translation>
    </message>
    <message>
        <source>Encoder Switch</source>
        <translation>Drehgeber-Taste</translation>
    </message>
    <message>
        <source>Encoder Increment</source>
        <translation>Drehgeber vorwärts</translation>
    </message>
    <message>
        <source>Encoder Decrement</source>
        <translation>Drehgeber rückwärts</translation>
    </message>
    <message>
        <source>Switch %1 (P)</source>
        <translation>Taste %1 (P)</translation>
    </message>
    <message>
        <source>Encoder switch (P)</source>
        <translation>Drehgeber-Taste (P)</translation>
    </message>
    <message>
        <source>Encoder increment</source>
        <translation>Drehgeber vorwärts</translation>
    </message>
    <message>
        <source>Encoder decrement</source>
        <translation>Drehgeber rückwärts</translation>
    </message>
    <message>
        <source>Switch %1 (R)</source>
        <translation>Taste %1 (R)</translation>
    </message>
    <message>
        <source>Encoder switch (R)</source>
        <translation>Drehgeber-Taste (R)</translation>
    </message>
</context>
<context>
    <name>DesktopIntegration</name>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Console disconnected. Keyweave is waiting for it to come back.</source>
        <translation>Pult getrennt. Keyweave wartet, bis es wieder da ist.</translation>
    </message>
    <message>
        <source>Console connected again. Running.</source>
        <translation>Pult wieder verbunden. Läuft.</translation>
    </message>
    <message>
        <source>Preset: %1</source>
        <translation>Preset: %1</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Keystroke Configuration Editor</source>
        <translation>Tastenbelegung bearbeiten</translation>
    </message>
    <message>
        <source>Source Select:</source>
        <translation>Quelle:</translation>
    </message>
    <message>
        <source>Source Pressed Action</source>
        <translation>Aktion beim Drücken</translation>
    </message>
    <message>
        <source>Key 1:</source>
        <translation>Taste 1:</translation>
    </message>
    <message>
        <source>Key 2:</source>
        <translation>Taste 2:</translation>
    </message>
    <message>
        <source>Key 3:</source>
        <translation>Taste 3:</translation>
    </message>
    <message>
        <source>Keystroke Action</source>
        <translation>Tastenfolge</translation>
    </message>
    <message>
        <source>Release -&gt; Press</source>
        <translation>Loslassen -&gt; Drücken</translation>
    </message>
    <message>
        <source>Press -&gt; Release (default)</source>
        <translation>Drücken -&gt; Loslassen (Standard)</translation>
    </message>
    <message>
        <source>Predefined playout functions:</source>
        <translation>Vordefinierte Playout-Funktionen:</translation>
    </message>
    <message>
        <source>Action Description:</source>
        <translation>Beschreibung:</translation>
    </message>
    <message>
        <source>Source Released Action</source>
        <translation>Aktion beim Loslassen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Fill the three keys by pressing the combination on the PC&apos;s keyboard</source>
        <translation>Die drei Tasten durch Drücken der Kombination auf der PC-Tastatur füllen</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <source>Keys cannot be recorded on this desktop</source>
        <translation>Auf diesem Desktop können keine Tasten aufgenommen werden</translation>
    </message>
    <message>
        <source>Press the key combination... (Esc to cancel)</source>
        <translation>Tastenkombination drücken... (Esc bricht ab)</translation>
    </message>
    <message>
        <source>%1 is not a key of the table</source>
        <translation>%1 ist keine Taste der Tabelle</translation>
    </message>
    <message>
        <source>An action holds at most three keys</source>
        <translation>Eine Aktion hat höchstens drei Tasten</translation>
    </message>
</context>
<context>
    <name>FocusPresets</name>
    <message>
        <source>Preset for %1 not loaded. %2</source>
        <translation>Preset für %1 nicht geladen. %2</translation>
    </message>
</context>
<context>
    <name>FocusRules</name>
    <message>
        <source>The mapping has unsaved changes: the preset does not follow the focused application until they are saved.</source>
        <translation>Die Belegung hat ungespeicherte Änderungen: Das Preset folgt der fokussierten Anwendung erst, wenn sie gespeichert sind.</translation>
    </message>
    <message>
        <source>The focused application (unknown)</source>
        <translation>Die fokussierte Anwendung (unbekannt)</translation>
    </message>
    <message>
        <source>Keys held back: %1 is not %2</source>
        <translation>Tasten zurückgehalten: %1 ist nicht %2</translation>
    </message>
</context>
<context>
    <name>KeyInjectorFactory</name>
    <message>
        <source>Keyweave types keys only into the X11 applications of this Wayland session, not into Wayland applications.</source>
        <translation>Keyweave tippt Tasten nur in die X11-Anwendungen dieser Wayland-Sitzung, nicht in Wayland-Anwendungen.</translation>
    </message>
    <message>
        <source> For all applications: </source>
        <translation> Für alle Anwendungen: </translation>
    </message>
    <message>
        <source>Keyweave cannot type keys: </source>
        <translation>Keyweave kann keine Tasten tippen: </translation>
    </message>
</context>
<context>
    <name>LearnDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Funktion zuweisen</translation>
    </message>
    <message>
        <source>Playout function:</source>
        <translation>Playout-Funktion:</translation>
    </message>
    <message>
        <source>Function controlled by:</source>
        <translation>Ausgelöst durch:</translation>
    </message>
    <message>
        <source>Pressed</source>
        <translation>Gedrückt</translation>
    </message>
    <message>
        <source>Released</source>
        <translation>Losgelassen</translation>
    </message>
    <message>
        <source>Pressed   (fader UP)</source>
        <translation>Gedrückt   (Fader HOCH)</translation>
    </message>
    <message>
        <source>Released  (fader DOWN)</source>
        <translation>Losgelassen  (Fader RUNTER)</translation>
    </message>
    <message>
        <source>This control cannot be mapped yet.</source>
        <translation>Dieses Element ist noch nicht belegbar.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source> &gt;&gt; NON-STOP ACTIVE! &lt;&lt;</source>
        <translation> &gt;&gt; NON-STOP AKTIV! &lt;&lt;</translation>
    </message>
    <message>
        <source>Service</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Choose Playout Plugin</source>
        <translation>Playout-Plugin wählen</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Vendor:</source>
        <translation>Firma:</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>#func:</source>
        <translation>#Fkt.:</translation>
    </message>
    <message>
        <source>Quick Function Learn</source>
        <translation>Funktion schnell anlernen</translation>
    </message>
    <message>
        <source>Learn</source>
        <translation>Anlernen</translation>
    </message>
    <message>
        <source>USB Channels</source>
        <translation>USB-Kanäle</translation>
    </message>
    <message>
        <source>Source Group Selection</source>
        <translation>Quellgruppe</translation>
    </message>
    <message>
        <source>Control Module</source>
        <translation>Bedienfeld</translation>
    </message>
    <message>
        <source>Source Action</source>
        <translation>Aktion der Quelle</translation>
    </message>
    <message>
        <source>Pressed (P)</source>
        <translation>Gedrückt (P)</translation>
    </message>
    <message>
        <source>Released (R)</source>
        <translation>Losgel. (R)</translation>
    </message>
    <message>
        <source>Virtual Keyboard Mapping</source>
        <translation>Belegung der virtuellen Tastatur</translation>
    </message>
    <message>
        <source>Keystroke:</source>
        <translation>Tasten:</translation>
    </message>
    <message>
        <source>Strokeaction:</source>
        <translation>Folge:</translation>
    </message>
    <message>
        <source>Action Description:</source>
        <translation>Beschreibung:</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>Auto Connect</source>
        <translation>Automatisch verbinden</translation>
    </message>
    <message>
        <source>Start with the desktop session</source>
        <translation>Mit der Desktop-Sitzung starten</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>- none -</source>
        <translation>- keines -</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Reset configuration</source>
        <translation>Konfiguration zurücksetzen</translation>
    </message>
    <message>
        <source>This operation resets the entire configuration
Save current configuration?</source>
        <translation>Damit wird die gesamte Konfiguration zurückgesetzt
Aktuelle Konfiguration speichern?</translation>
    </message>
    <message>
        <source>NOVALT firmware v%1.%2</source>
        <translation>NOVALT-Firmware v%1.%2</translation>
    </message>
    <message>
        <source>Focused Application</source>
        <translation>Fokussierte Anwendung</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Preset: none</source>
        <translation>Preset: keins</translation>
    </message>
    <message>
        <source>Preset: %1</source>
        <translation>Preset: %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keins</translation>
    </message>
</context>
<context>
    <name>PluginReader</name>
    <message>
        <source>Error: Parse error at line %1, column %2: %3</source>
        <translation>Fehler: Syntaxfehler in Zeile %1, Spalte %2: %3</translation>
    </message>
    <message>
        <source>Error: File too large: %1 bytes; a plugin file holds at most %2 bytes.</source>
        <translation>Fehler: Datei zu groß: %1 Bytes; eine Plugin-Datei umfasst höchstens %2 Bytes.</translation>
    </message>
    <message>
        <source>A plugin file may not declare entities or attribute lists.</source>
        <translation>Eine Plugin-Datei darf keine Entitäten oder Attributlisten deklarieren.</translation>
    </message>
    <message>
        <source>Elements nest more than %1 deep.</source>
        <translation>Elemente sind tiefer als %1 Ebenen verschachtelt.</translation>
    </message>
    <message>
        <source>The document holds more than %1 nodes.</source>
        <translation>Das Dokument enthält mehr als %1 Knoten.</translation>
    </message>
    <message>
        <source>The document holds too many nodes for a file of its size.</source>
        <translation>Das Dokument enthält zu viele Knoten für eine Datei dieser Größe.</translation>
    </message>
    <message>
        <source>An element has more than %1 attributes.</source>
        <translation>Ein Element hat mehr als %1 Attribute.</translation>
    </message>
    <message>
        <source>In function: %1</source>
        <translation>In Funktion: %1</translation>
    </message>
    <message>
        <source>
tag &lt;%1&gt; should be &lt;%2&gt;</source>
        <translation>
Tag &lt;%1&gt; sollte &lt;%2&gt; sein</translation>
    </message>
    <message>
        <source>
 #keys unequals 3 in  &lt;keystroke&gt;</source>
        <translation>
 Anzahl der Tasten in &lt;keystroke&gt; ist nicht 3</translation>
    </message>
    <message>
        <source>root element is not &lt;novaltplugin&gt;</source>
        <translation>Wurzelelement ist nicht &lt;novaltplugin&gt;</translation>
    </message>
    <message>
        <source>None or duplicate &lt;%1&gt; elements found</source>
        <translation>Kein oder mehrere &lt;%1&gt;-Elemente gefunden</translation>
    </message>
    <message>
        <source>%1 functions found, while %2 specified in &lt;nfunctions&gt; tag</source>
        <translation>%1 Funktionen gefunden, aber %2 im Tag &lt;nfunctions&gt; angegeben</translation>
    </message>
</context>
<context>
    <name>PresetFile</name>
    <message>
        <source>The file holds %1 bytes; a preset file holds at most %2.</source>
        <translation>Die Datei umfasst %1 Bytes; eine Preset-Datei umfasst höchstens %2.</translation>
    </message>
    <message>
        <source>fewer than %1 fields</source>
        <translation>weniger als %1 Felder</translation>
    </message>
    <message>
        <source>entry index %1 is not between 0 and %2</source>
        <translation>Eintragsnummer %1 liegt nicht zwischen 0 und %2</translation>
    </message>
    <message>
        <source>This is a folder, not a file.</source>
        <translation>Das ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>This is not a regular file.</source>
        <translation>Das ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>Preset file %1: line count of file incorrect: %2</source>
        <translation>Preset-Datei %1: falsche Zeilenzahl: %2</translation>
    </message>
    <message>
        <source>Preset file %1: line %2: %3</source>
        <translation>Preset-Datei %1: Zeile %2: %3</translation>
    </message>
    <message>
        <source>Preset file %1 not written: %2</source>
        <translation>Preset-Datei %1 nicht geschrieben: %2</translation>
    </message>
    <message>
        <source>Preset file %1: %2</source>
        <translation>Preset-Datei %1: %2</translation>
    </message>
</context>
<context>
    <name>PresetOpener</name>
    <message>
        <source>Read error</source>
        <translation>Lesefehler</translation>
    </message>
    <message>
        <source>Cannot open preset file
%1</source>
        <translation>Preset-Datei kann nicht geöffnet werden
%1</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Do you want to save your changes?
</source>
        <translation>Möchten Sie Ihre Änderungen speichern?
</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Preset Settings</source>
        <translation>Preset-Einstellungen</translation>
    </message>
    <message>
        <source>Preset Directory:</source>
        <translation>Preset-Ordner:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Load preset at startup</source>
        <translation>Preset beim Start laden</translation>
    </message>
    <message>
        <source>Keyboard layout for typed keys:</source>
        <translation>Tastaturbelegung für getippte Tasten:</translation>
    </message>
    <message>
        <source>Applies to keys typed through uinput (Wayland); under X11 keys
follow the X server&apos;s layout. Choose a layout where Automatic is
wrong, as in a virtual machine or a remote desktop.</source>
        <translation>Gilt für Tasten, die über uinput getippt werden (Wayland); unter X11
folgen sie der Belegung des X-Servers. Wählen Sie eine Belegung, wo
Automatisch falsch liegt, etwa in einer VM oder einem Remote-Desktop.</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Select Startup Preset</source>
        <translation>Start-Preset auswählen</translation>
    </message>
    <message>
        <source>Files (*.kwp)</source>
        <translation>Dateien (*.kwp)</translation>
    </message>
    <message>
        <source>Presets for applications (used while they have the focus):</source>
        <translation>Presets für Anwendungen (gelten, solange sie den Fokus haben):</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Anwendung</translation>
    </message>
    <message>
        <source>Preset file</source>
        <translation>Preset-Datei</translation>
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
        <source>Take the focused application</source>
        <translation>Fokussierte Anwendung übernehmen</translation>
    </message>
    <message>
        <source>Type only into:</source>
        <translation>Nur tippen in:</translation>
    </message>
    <message>
        <source>application ids separated by ; (empty: any)</source>
        <translation>Anwendungs-IDs, getrennt durch ; (leer: jede)</translation>
    </message>
    <message>
        <source>When the focused application is unknown:</source>
        <translation>Bei unbekannter Anwendung im Fokus:</translation>
    </message>
    <message>
        <source>Type the keys</source>
        <translation>Tasten tippen</translation>
    </message>
    <message>
        <source>Hold the keys back</source>
        <translation>Tasten zurückhalten</translation>
    </message>
    <message>
        <source>This desktop does not tell which application has the focus.</source>
        <translation>Dieser Desktop teilt nicht mit, welche Anwendung den Fokus hat.</translation>
    </message>
    <message>
        <source>Select Preset for an Application</source>
        <translation>Preset für eine Anwendung wählen</translation>
    </message>
    <message>
        <source>Now click the application</source>
        <translation>Jetzt auf die Anwendung klicken</translation>
    </message>
</context>
<context>
    <name>StartUpReport</name>
    <message>
        <source>Start-up preset not loaded. %1</source>
        <translation>Start-Preset nicht geladen. %1</translation>
    </message>
</context>
<context>
    <name>WindowsAutostart</name>
    <message>
        <source>Cannot open the Run key of the registry</source>
        <translation>Der Run-Schlüssel der Registrierung lässt sich nicht öffnen</translation>
    </message>
    <message>
        <source>Cannot add Keyweave to the Run key</source>
        <translation>Keyweave lässt sich nicht in den Run-Schlüssel eintragen</translation>
    </message>
    <message>
        <source>Cannot remove Keyweave from the Run key</source>
        <translation>Keyweave lässt sich nicht aus dem Run-Schlüssel entfernen</translation>
    </message>
    <message>
        <source>%1 (Windows error %2)</source>
        <translation>%1 (Windows-Fehler %2)</translation>
    </message>
</context>
<context>
    <name>XdgAutostart</name>
    <message>
        <source>Cannot remove %1: %2</source>
        <translation>%1 kann nicht entfernt werden: %2</translation>
    </message>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>kaldenocommunication</name>
    <message>
        <source>Communication error</source>
        <translation>Kommunikationsfehler</translation>
    </message>
    <message>
        <source>Zentmar Novalt console not found!
Make sure the device is connected</source>
        <translation>Zentmar-Novalt-Pult nicht gefunden!
Bitte prüfen Sie, ob das Gerät angeschlossen ist</translation>
    </message>
</context>
<context>
    <name>learner</name>
    <message>
        <source>Quick function learner</source>
        <translation>Funktion schnell anlernen</translation>
    </message>
    <message>
        <source>Press a switch, rotate encoder or start fader... </source>
        <translation>Taste, Drehgeber oder Fader betätigen... </translation>
    </message>
    <message>
        <source>Waiting....</source>
        <translation>Warte....</translation>
    </message>
</context>
</TS>
