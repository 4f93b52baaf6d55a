<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>About</name>
    <message>
        <source>Quintrel is free software under the GNU General Public License, version 3 or
(at your option) any later version (GPL-3.0-or-later). It comes with
ABSOLUTELY NO WARRANTY.</source>
        <translation>Quintrel ist freie Software unter der GNU General Public License, Version 3
oder (nach Ihrer Wahl) jeder späteren Version (GPL-3.0-or-later). Es gibt
KEINERLEI GARANTIE.</translation>
    </message>
    <message>
        <source>Written by the Quintrel developers. Built on Qt, FFmpeg, libcdio and
libcdio-paranoia, TagLib, LAME, libvorbis and libogg, and libcurl, each
under its own licence.</source>
        <translation>Geschrieben von den Quintrel-Entwicklern. Gebaut auf Qt, FFmpeg, libcdio und
libcdio-paranoia, TagLib, LAME, libvorbis und libogg sowie libcurl, jeweils
unter ihrer eigenen Lizenz.</translation>
    </message>
</context>
<context>
    <name>AudioRun</name>
    <message>
        <source>no lane was free for the task</source>
        <translation>für die Aufgabe war kein Platz frei</translation>
    </message>
    <message>
        <source>the task has no output format</source>
        <translation>die Aufgabe hat kein Ausgabeformat</translation>
    </message>
    <message>
        <source>no private folder for temporary files could be made</source>
        <translation>es konnte kein privater Ordner für temporäre Dateien angelegt werden</translation>
    </message>
    <message>
        <source>the media control is not available</source>
        <translation>die Mediensteuerung ist nicht verfügbar</translation>
    </message>
    <message>
        <source>the output file %1 is a source file and was left untouched</source>
        <translation>die Ausgabedatei %1 ist eine Quelldatei und blieb unberührt</translation>
    </message>
    <message>
        <source>the file cannot be read as audio</source>
        <translation>die Datei kann nicht als Audio gelesen werden</translation>
    </message>
    <message>
        <source>the media control could not start writing</source>
        <translation>die Mediensteuerung konnte nicht mit dem Schreiben beginnen</translation>
    </message>
    <message>
        <source>the media control wrote no output file</source>
        <translation>die Mediensteuerung hat keine Ausgabedatei geschrieben</translation>
    </message>
    <message>
        <source>the encoder program %1 was not found</source>
        <translation>das Kodierprogramm %1 wurde nicht gefunden</translation>
    </message>
    <message>
        <source>the encoder failed: %1</source>
        <translation>der Kodierer ist gescheitert: %1</translation>
    </message>
    <message>
        <source>the encoder wrote no output file</source>
        <translation>der Kodierer hat keine Ausgabedatei geschrieben</translation>
    </message>
    <message>
        <source>the output file could not be written: %1</source>
        <translation>die Ausgabedatei konnte nicht geschrieben werden: %1</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>About Quintrel</source>
        <translation>Über Quintrel</translation>
    </message>
    <message>
        <source>Quintrel %1</source>
        <translation>Quintrel %1</translation>
    </message>
</context>
<context>
    <name>CAudioClipDlg</name>
    <message>
        <source>Split Audio</source>
        <translation>Audio teilen</translation>
    </message>
    <message>
        <source>Total time (seconds)</source>
        <translation>Gesamtdauer (Sekunden)</translation>
    </message>
    <message>
        <source>Start time (seconds)</source>
        <translation>Startzeit (Sekunden)</translation>
    </message>
    <message>
        <source>Stop time (seconds)</source>
        <translation>Endzeit (Sekunden)</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Tipps</translation>
    </message>
    <message>
        <source>Total time (seconds):</source>
        <translation>Gesamtdauer (Sekunden):</translation>
    </message>
    <message>
        <source>Start time (seconds):</source>
        <translation>Startzeit (Sekunden):</translation>
    </message>
    <message>
        <source>Stop time (seconds):</source>
        <translation>Endzeit (Sekunden):</translation>
    </message>
    <message>
        <source>The start time of the audio clip should be zero or bigger than zero.</source>
        <translation>Die Startzeit des Audioausschnitts muss null oder größer als null sein.</translation>
    </message>
    <message>
        <source>The stop time of the audio clip should be bigger than zero.</source>
        <translation>Die Endzeit des Audioausschnitts muss größer als null sein.</translation>
    </message>
    <message>
        <source>The stop time of the audio clip can&apos;t be bigger than the total time.</source>
        <translation>Die Endzeit des Audioausschnitts darf nicht größer als die Gesamtdauer sein.</translation>
    </message>
    <message>
        <source>The start time of the audio clip can&apos;t be bigger than the total time.</source>
        <translation>Die Startzeit des Audioausschnitts darf nicht größer als die Gesamtdauer sein.</translation>
    </message>
    <message>
        <source>Splitting Audio Tips:</source>
        <translation>Tipps zum Teilen von Audio:</translation>
    </message>
    <message>
        <source>If you don&apos;t want to split the audio, just press &apos;OK&apos; button to continue.</source>
        <translation>Wenn Sie das Audio nicht teilen möchten, drücken Sie einfach „OK“, um fortzufahren.</translation>
    </message>
</context>
<context>
    <name>CAudioPage</name>
    <message>
        <source>Add an audio file...</source>
        <translation>Eine Audiodatei hinzufügen...</translation>
    </message>
    <message>
        <source>Add all audio files in a folder...</source>
        <translation>Alle Audiodateien eines Ordners hinzufügen...</translation>
    </message>
    <message>
        <source>Source Audio</source>
        <translation>Quell-Audio</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Nach</translation>
    </message>
    <message>
        <source>You haven&apos;t add any audio files to the task list.</source>
        <translation>Sie haben der Aufgabenliste noch keine Audiodateien hinzugefügt.</translation>
    </message>
    <message>
        <source>%1
Clip: %2
Output: %3</source>
        <translation>%1
Ausschnitt: %2
Ausgabe: %3</translation>
    </message>
</context>
<context>
    <name>CAudioSettingsDlg</name>
    <message>
        <source>(FLAC, Opus, M4A, WebM and MKV files)</source>
        <translation>(FLAC-, Opus-, M4A-, WebM- und MKV-Dateien)</translation>
    </message>
    <message>
        <source>Audio Output Settings</source>
        <translation>Audio-Ausgabeeinstellungen</translation>
    </message>
    <message>
        <source>Source file</source>
        <translation>Quelldatei</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Output format</source>
        <translation>Ausgabeformat</translation>
    </message>
    <message>
        <source>Supported sources: MP3, WAV, OGG, APE, AAC, AC3, WMA, and the sound of AVI, MPEG, VCD, WMV, ASF, Real, QuickTime, DVD/VOB and MP4/3GP files.</source>
        <translation>Unterstützte Quellen: MP3, WAV, OGG, APE, AAC, AC3, WMA sowie der Ton von AVI-, MPEG-, VCD-, WMV-, ASF-, Real-, QuickTime-, DVD/VOB- und MP4/3GP-Dateien.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Please select an audio/video file to convert:</source>
        <translation>Bitte wählen Sie eine Audio-/Videodatei zum Konvertieren:</translation>
    </message>
    <message>
        <source>Please select a media file to convert.</source>
        <translation>Bitte wählen Sie eine Mediendatei zum Konvertieren.</translation>
    </message>
    <message>
        <source>Task list is empty</source>
        <translation>Die Aufgabenliste ist leer</translation>
    </message>
    <message>
        <source>Can&apos;t support the audio file that you have just imported! Please specify another audio file.</source>
        <translation>Die soeben importierte Audiodatei wird nicht unterstützt! Bitte geben Sie eine andere Audiodatei an.</translation>
    </message>
    <message>
        <source>&amp;Source file:</source>
        <translation>&amp;Quelldatei:</translation>
    </message>
    <message>
        <source>Output &amp;format:</source>
        <translation>Ausgabe&amp;format:</translation>
    </message>
</context>
<context>
    <name>CCDPage</name>
    <message>
        <source>No CD drive or disc image was found. If a drive is attached, your user may not be allowed to read it: add yourself to the &quot;cdrom&quot; group (sudo usermod -aG cdrom $USER), log out and in again, then press Refresh.</source>
        <translation>Es wurde kein CD-Laufwerk und kein Disc-Abbild gefunden. Ist ein Laufwerk angeschlossen, darf Ihr Benutzer es vielleicht nicht lesen: Nehmen Sie sich in die Gruppe „cdrom“ auf (sudo usermod -aG cdrom $USER), melden Sie sich ab und wieder an und drücken Sie dann „Aktualisieren“.</translation>
    </message>
    <message>
        <source>If you can&apos;t rip CDs even after refreshing, check that an audio CD is in the drive and that your user may read the drive: on Linux CD drives belong to the group &quot;cdrom&quot;. Add yourself with &quot;sudo usermod -aG cdrom %1&quot;, then log out and in again and press Refresh. The drive&apos;s device is usually /dev/sr0 (or /dev/cdrom).</source>
        <translation>Wenn Sie auch nach dem Aktualisieren keine CDs auslesen können, prüfen Sie, ob eine Audio-CD im Laufwerk liegt und ob Ihr Benutzer das Laufwerk lesen darf: Unter Linux gehören CD-Laufwerke der Gruppe „cdrom“. Nehmen Sie sich mit „sudo usermod -aG cdrom %1“ auf, melden Sie sich ab und wieder an und drücken Sie „Aktualisieren“. Das Gerät des Laufwerks ist meist /dev/sr0 (oder /dev/cdrom).</translation>
    </message>
    <message>
        <source>CD drive</source>
        <translation>CD-Laufwerk</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>CD tracks</source>
        <translation>CD-Titel</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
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
        <source>Tracks to rip</source>
        <translation>Auszulesende Titel</translation>
    </message>
    <message>
        <source>Output format</source>
        <translation>Ausgabeformat</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Current track progress</source>
        <translation>Fortschritt des aktuellen Titels</translation>
    </message>
    <message>
        <source>Rip list progress</source>
        <translation>Fortschritt der Titelliste</translation>
    </message>
    <message>
        <source>Can&apos;t rip CDs?</source>
        <translation>CDs lassen sich nicht auslesen?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Audio tracks:</source>
        <translation>Audiotitel:</translation>
    </message>
    <message>
        <source>Tracks to rip:</source>
        <translation>Auszulesende Titel:</translation>
    </message>
    <message>
        <source>Output folder:</source>
        <translation>Ausgabeordner:</translation>
    </message>
    <message>
        <source>Current track:</source>
        <translation>Aktueller Titel:</translation>
    </message>
    <message>
        <source>All tracks:</source>
        <translation>Alle Titel:</translation>
    </message>
    <message>
        <source>The CD control could not be loaded: %1</source>
        <translation>Die CD-Steuerung konnte nicht geladen werden: %1</translation>
    </message>
    <message>
        <source>Track %1</source>
        <translation>Titel %1</translation>
    </message>
    <message>
        <source>Solution to the problem of ripping CDs</source>
        <translation>Lösung für Probleme beim Auslesen von CDs</translation>
    </message>
    <message>
        <source>You haven&apos;t added any CD audio tracks to task list on the right.</source>
        <translation>Sie haben der Aufgabenliste rechts noch keine Audiotitel der CD hinzugefügt.</translation>
    </message>
    <message>
        <source>Task list is empty</source>
        <translation>Die Aufgabenliste ist leer</translation>
    </message>
    <message>
        <source>Track %1 could not be ripped: the CD control did not accept the request. Please wait a moment and start again.</source>
        <translation>Titel %1 konnte nicht ausgelesen werden: Die CD-Steuerung hat die Anfrage nicht angenommen. Bitte warten Sie einen Moment und starten Sie erneut.</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Veröffentlichung</translation>
    </message>
    <message>
        <source>Album artist</source>
        <translation>Albuminterpret</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>Look up</source>
        <translation>Nachschlagen</translation>
    </message>
    <message>
        <source>Track titles</source>
        <translation>Titelnamen</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Interpret</translation>
    </message>
    <message>
        <source>Verification</source>
        <translation>Prüfung</translation>
    </message>
    <message>
        <source>Front cover</source>
        <translation>Titelbild</translation>
    </message>
    <message>
        <source>Verify with AccurateRip</source>
        <translation>Mit AccurateRip prüfen</translation>
    </message>
    <message>
        <source>When done</source>
        <translation>Danach</translation>
    </message>
    <message>
        <source>Do nothing</source>
        <translation>Nichts tun</translation>
    </message>
    <message>
        <source>Eject when done</source>
        <translation>Danach auswerfen</translation>
    </message>
    <message>
        <source>&amp;Release:</source>
        <translation>&amp;Veröffentlichung:</translation>
    </message>
    <message>
        <source>A&amp;rtist:</source>
        <translation>I&amp;nterpret:</translation>
    </message>
    <message>
        <source>Al&amp;bum:</source>
        <translation>Al&amp;bum:</translation>
    </message>
    <message>
        <source>Tracks and disc information</source>
        <translation>Titel und CD-Informationen</translation>
    </message>
    <message>
        <source>&amp;Tracks</source>
        <translation>&amp;Titel</translation>
    </message>
    <message>
        <source>&amp;Disc information</source>
        <translation>&amp;CD-Informationen</translation>
    </message>
    <message>
        <source>&amp;When done:</source>
        <translation>&amp;Danach:</translation>
    </message>
    <message>
        <source>Output format: FLAC</source>
        <translation>Ausgabeformat: FLAC</translation>
    </message>
    <message>
        <source>Output format: WAV</source>
        <translation>Ausgabeformat: WAV</translation>
    </message>
    <message>
        <source>Looking the disc up…</source>
        <translation>Die CD wird nachgeschlagen …</translation>
    </message>
    <message>
        <source>no disc information found</source>
        <translation>keine CD-Informationen gefunden</translation>
    </message>
    <message>
        <source>no disc information found (%1)</source>
        <translation>keine CD-Informationen gefunden (%1)</translation>
    </message>
    <message>
        <source>Disc information found.</source>
        <translation>CD-Informationen gefunden.</translation>
    </message>
    <message>
        <source>%1 releases match the disc: choose one in the list.</source>
        <translation>%1 Veröffentlichungen passen zur CD: Wählen Sie eine in der Liste.</translation>
    </message>
    <message>
        <source>FLAC and WAV files hold the disc&apos;s samples exactly as they are: there is nothing to set.</source>
        <translation>FLAC- und WAV-Dateien enthalten die Samples der CD genau so, wie sie sind: Es gibt nichts einzustellen.</translation>
    </message>
    <message>
        <source>Ripping; each track is verified with AccurateRip.</source>
        <translation>Es wird gerippt; jeder Titel wird mit AccurateRip geprüft.</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Prüfung</translation>
    </message>
</context>
<context>
    <name>CFolderChooser</name>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CKSFileDialog</name>
    <message>
        <source>All Audio/Video Formats</source>
        <translation>Alle Audio-/Videoformate</translation>
    </message>
    <message>
        <source>(MP3 files)</source>
        <translation>(MP3-Dateien)</translation>
    </message>
    <message>
        <source>(WAV files)</source>
        <translation>(WAV-Dateien)</translation>
    </message>
    <message>
        <source>(OGG files)</source>
        <translation>(OGG-Dateien)</translation>
    </message>
    <message>
        <source>(APE files)</source>
        <translation>(APE-Dateien)</translation>
    </message>
    <message>
        <source>(Dolby AC3 files)</source>
        <translation>(Dolby-AC3-Dateien)</translation>
    </message>
    <message>
        <source>(AAC files)</source>
        <translation>(AAC-Dateien)</translation>
    </message>
    <message>
        <source>(WMA files)</source>
        <translation>(WMA-Dateien)</translation>
    </message>
    <message>
        <source>(Extract audio from AVI files)</source>
        <translation>(Ton aus AVI-Dateien gewinnen)</translation>
    </message>
    <message>
        <source>(Extract audio from MPG files)</source>
        <translation>(Ton aus MPG-Dateien gewinnen)</translation>
    </message>
    <message>
        <source>(Extract audio from VCD files)</source>
        <translation>(Ton aus VCD-Dateien gewinnen)</translation>
    </message>
    <message>
        <source>(Extract audio from WMV files)</source>
        <translation>(Ton aus WMV-Dateien gewinnen)</translation>
    </message>
    <message>
        <source>(Extract audio from ASF files)</source>
        <translation>(Ton aus ASF-Dateien gewinnen)</translation>
    </message>
    <message>
        <source>(Extract audio from Real files)</source>
        <translation>(Ton aus Real-Dateien gewinnen)</translation>
    </message>
    <message>
        <source>(Extract audio from QuickTime files)</source>
        <translation>(Ton aus QuickTime-Dateien gewinnen)</translation>
    </message>
    <message>
        <source>(Extract audio from DVD/VOB files)</source>
        <translation>(Ton aus DVD-/VOB-Dateien gewinnen)</translation>
    </message>
    <message>
        <source>(Extract audio from 3GPP/MP4/SDP/YUV files)</source>
        <translation>(Ton aus 3GPP-/MP4-/SDP-/YUV-Dateien gewinnen)</translation>
    </message>
    <message>
        <source>All Video Formats</source>
        <translation>Alle Videoformate</translation>
    </message>
    <message>
        <source>AVI files</source>
        <translation>AVI-Dateien</translation>
    </message>
    <message>
        <source>MPG files</source>
        <translation>MPG-Dateien</translation>
    </message>
    <message>
        <source>VCD files</source>
        <translation>VCD-Dateien</translation>
    </message>
    <message>
        <source>WMV files</source>
        <translation>WMV-Dateien</translation>
    </message>
    <message>
        <source>ASF files</source>
        <translation>ASF-Dateien</translation>
    </message>
    <message>
        <source>Real files</source>
        <translation>Real-Dateien</translation>
    </message>
    <message>
        <source>QuickTime files</source>
        <translation>QuickTime-Dateien</translation>
    </message>
    <message>
        <source>DVD/VOB files</source>
        <translation>DVD-/VOB-Dateien</translation>
    </message>
    <message>
        <source>Dolby AC3 files</source>
        <translation>Dolby-AC3-Dateien</translation>
    </message>
    <message>
        <source>3GPP/MP4/SDP/YUV files</source>
        <translation>3GPP-/MP4-/SDP-/YUV-Dateien</translation>
    </message>
    <message>
        <source>All Video/Audio Formats</source>
        <translation>Alle Video-/Audioformate</translation>
    </message>
    <message>
        <source>WMV profile(*.prx)</source>
        <translation>WMV-Profil(*.prx)</translation>
    </message>
    <message>
        <source>All Support Formats</source>
        <translation>Alle unterstützten Formate</translation>
    </message>
</context>
<context>
    <name>CLinkLabel</name>
    <message>
        <source>Can&apos;t open link:

</source>
        <translation>Der Link kann nicht geöffnet werden:

</translation>
    </message>
    <message>
        <source>The operating system is out
of memory or resources.</source>
        <translation>Dem Betriebssystem fehlen
Speicher oder Ressourcen.</translation>
    </message>
    <message>
        <source>The specified file was not found.</source>
        <translation>Die angegebene Datei wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The specified path was not found.</source>
        <translation>Der angegebene Pfad wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The operating system denied
access to the specified file.</source>
        <translation>Das Betriebssystem hat den Zugriff
auf die angegebene Datei verweigert.</translation>
    </message>
    <message>
        <source>There was not enough memory to complete the operation.</source>
        <translation>Für den Vorgang war nicht genügend Speicher vorhanden.</translation>
    </message>
    <message>
        <source>The .EXE file is invalid
(non-Win32 .EXE or error in .EXE image).</source>
        <translation>Die .EXE-Datei ist ungültig
(keine Win32-.EXE oder Fehler im .EXE-Abbild).</translation>
    </message>
    <message>
        <source>A sharing violation occurred. </source>
        <translation>Eine Freigabeverletzung ist aufgetreten. </translation>
    </message>
    <message>
        <source>The filename association is
incomplete or invalid.</source>
        <translation>Die Dateizuordnung ist
unvollständig oder ungültig.</translation>
    </message>
    <message>
        <source>The DDE transaction failed.</source>
        <translation>Die DDE-Transaktion ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The specified dynamic-link library was not found.</source>
        <translation>Die angegebene Programmbibliothek wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Unknown Error (%1) occurred.</source>
        <translation>Ein unbekannter Fehler (%1) ist aufgetreten.</translation>
    </message>
</context>
<context>
    <name>CProfileCreatorDlg</name>
    <message>
        <source>WMV Profile Creator</source>
        <translation>WMV-Profil-Ersteller</translation>
    </message>
    <message>
        <source>Profile &amp;name:</source>
        <translation>Profil&amp;name:</translation>
    </message>
    <message>
        <source>Profile name</source>
        <translation>Profilname</translation>
    </message>
    <message>
        <source>&amp;Description:</source>
        <translation>&amp;Beschreibung:</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>&amp;Language:</source>
        <translation>&amp;Sprache:</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Video stream</source>
        <translation>Videostrom</translation>
    </message>
    <message>
        <source>Use a &amp;video stream</source>
        <translation>&amp;Videostrom verwenden</translation>
    </message>
    <message>
        <source>Video &amp;codec:</source>
        <translation>Video-&amp;Codec:</translation>
    </message>
    <message>
        <source>Video codec</source>
        <translation>Video-Codec</translation>
    </message>
    <message>
        <source>&amp;Bitrate (bps):</source>
        <translation>B&amp;itrate (bit/s):</translation>
    </message>
    <message>
        <source>Video bitrate (bits per second)</source>
        <translation>Video-Bitrate (Bit pro Sekunde)</translation>
    </message>
    <message>
        <source>&amp;Quality:</source>
        <translation>&amp;Qualität:</translation>
    </message>
    <message>
        <source>Video quality</source>
        <translation>Videoqualität</translation>
    </message>
    <message>
        <source>&amp;Width:</source>
        <translation>B&amp;reite:</translation>
    </message>
    <message>
        <source>Width (pixels)</source>
        <translation>Breite (Pixel)</translation>
    </message>
    <message>
        <source>&amp;Height:</source>
        <translation>&amp;Höhe:</translation>
    </message>
    <message>
        <source>Height (pixels)</source>
        <translation>Höhe (Pixel)</translation>
    </message>
    <message>
        <source>&amp;Frame rate:</source>
        <translation>Bild&amp;rate:</translation>
    </message>
    <message>
        <source>Frame rate (frames per second)</source>
        <translation>Bildrate (Bilder pro Sekunde)</translation>
    </message>
    <message>
        <source>&amp;Key frame every (s):</source>
        <translation>S&amp;chlüsselbild alle (s):</translation>
    </message>
    <message>
        <source>Key frame interval (seconds)</source>
        <translation>Schlüsselbild-Abstand (Sekunden)</translation>
    </message>
    <message>
        <source>B&amp;uffer (ms):</source>
        <translation>&amp;Puffer (ms):</translation>
    </message>
    <message>
        <source>Video buffer size (milliseconds)</source>
        <translation>Video-Puffergröße (Millisekunden)</translation>
    </message>
    <message>
        <source>&amp;Mode:</source>
        <translation>&amp;Modus:</translation>
    </message>
    <message>
        <source>Encoding mode</source>
        <translation>Kodiermodus</translation>
    </message>
    <message>
        <source>VB&amp;R quality:</source>
        <translation>VBR-Q&amp;ualität:</translation>
    </message>
    <message>
        <source>VBR quality</source>
        <translation>VBR-Qualität</translation>
    </message>
    <message>
        <source>Max bu&amp;ffer (ms):</source>
        <translation>Max. Pu&amp;ffer (ms):</translation>
    </message>
    <message>
        <source>Maximum video buffer size (milliseconds)</source>
        <translation>Maximale Video-Puffergröße (Millisekunden)</translation>
    </message>
    <message>
        <source>Max bi&amp;trate (bps):</source>
        <translation>Max. Bi&amp;trate (bit/s):</translation>
    </message>
    <message>
        <source>Maximum video bitrate (bits per second)</source>
        <translation>Maximale Video-Bitrate (Bit pro Sekunde)</translation>
    </message>
    <message>
        <source>&amp;SMPTE time code for video</source>
        <translation>SMPTE-&amp;Zeitcode für Video</translation>
    </message>
    <message>
        <source>Audio stream</source>
        <translation>Audiostrom</translation>
    </message>
    <message>
        <source>Use an &amp;audio stream</source>
        <translation>&amp;Audiostrom verwenden</translation>
    </message>
    <message>
        <source>Audio c&amp;odec:</source>
        <translation>Audio-C&amp;odec:</translation>
    </message>
    <message>
        <source>Audio codec</source>
        <translation>Audio-Codec</translation>
    </message>
    <message>
        <source>Audio fo&amp;rmat:</source>
        <translation>Audiofor&amp;mat:</translation>
    </message>
    <message>
        <source>Audio format</source>
        <translation>Audioformat</translation>
    </message>
    <message>
        <source>Audio buff&amp;er (ms):</source>
        <translation>Audiopuff&amp;er (ms):</translation>
    </message>
    <message>
        <source>Audio buffer size (milliseconds)</source>
        <translation>Audio-Puffergröße (Millisekunden)</translation>
    </message>
    <message>
        <source>SMPTE time code for aud&amp;io</source>
        <translation>SMPTE-Zeitcode für Aud&amp;io</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Create the profile</source>
        <translation>Das Profil anlegen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>The WMV profile creator cannot be started: its component (libProfileCreator.so) is not registered.</source>
        <translation>Der WMV-Profil-Ersteller kann nicht starten: Seine Komponente (libProfileCreator.so) ist nicht registriert.</translation>
    </message>
    <message>
        <source>CBR Mode</source>
        <translation>CBR-Modus</translation>
    </message>
    <message>
        <source>VBR Quality</source>
        <translation>VBR-Qualität</translation>
    </message>
    <message>
        <source>VBR Constrained</source>
        <translation>VBR begrenzt</translation>
    </message>
    <message>
        <source>VBR UnConstrained</source>
        <translation>VBR unbegrenzt</translation>
    </message>
    <message>
        <source>Please specify a profile name.</source>
        <translation>Bitte geben Sie einen Profilnamen an.</translation>
    </message>
    <message>
        <source>Please make sure you have input an audio buffer size between 1 - 100000 (ms)!</source>
        <translation>Bitte geben Sie eine Audio-Puffergröße zwischen 1 und 100000 (ms) ein!</translation>
    </message>
    <message>
        <source>The new WMV profile &apos;%1.prx&apos; is created successfully! It will be saved in &apos;WMVFiles&apos; folder which is located in your installation path of Quintrel. Programme will also load your new custom profile automatically later.</source>
        <translation>Das neue WMV-Profil „%1.prx“ wurde erfolgreich angelegt! Es wird im Ordner „WMVFiles“ im Installationspfad von Quintrel gespeichert. Das Programm lädt Ihr neues Profil später auch automatisch.</translation>
    </message>
    <message>
        <source>Create WMV profile failed! Please check your settings carefully.</source>
        <translation>Das WMV-Profil konnte nicht angelegt werden! Bitte prüfen Sie Ihre Einstellungen sorgfältig.</translation>
    </message>
</context>
<context>
    <name>CQuintrelApp</name>
    <message>
        <source>Another Quintrel Programme is running now!</source>
        <translation>Ein anderes Quintrel-Programm läuft bereits!</translation>
    </message>
    <message>
        <source>Your operation system lack ASPI driver, which is used by so many multimedia softwares. You need to install it along with Quintrel, otherwise you can&apos;t rip files from CDs. Now Quintrel will automatically open the ASPI folder for you, and then you click the INSTALL.BAT file to install it. Restart your operation system after installation, your problem will be solved.</source>
        <translation>Ihrem Betriebssystem fehlt der ASPI-Treiber, den viele Multimedia-Programme verwenden. Sie müssen ihn zusammen mit Quintrel installieren, sonst können Sie keine Dateien von CDs auslesen. Quintrel öffnet jetzt den ASPI-Ordner für Sie; klicken Sie dort auf die Datei INSTALL.BAT, um ihn zu installieren. Starten Sie Ihr Betriebssystem nach der Installation neu, dann ist das Problem gelöst.</translation>
    </message>
    <message>
        <source>ASPI Diver Warning</source>
        <translation>ASPI-Treiber-Warnung</translation>
    </message>
    <message>
        <source>WARNING: You have already installed ASPI driver, program will continue to launch. If some errors occur later, maybe it is because you haven&apos;t restarted your operation system, ASPI driver is available just after you restart your operation system. Click OK to continue.</source>
        <translation>WARNUNG: Sie haben den ASPI-Treiber bereits installiert, das Programm startet weiter. Treten später Fehler auf, liegt es vielleicht daran, dass Sie Ihr Betriebssystem nicht neu gestartet haben; der ASPI-Treiber ist erst nach einem Neustart verfügbar. Klicken Sie auf OK, um fortzufahren.</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Microsoft DirectX 8.1 or a higher version is necessary for Quintrel. Please update your DirectX first. You can also download it from our website.</source>
        <translation>Quintrel benötigt Microsoft DirectX 8.1 oder eine neuere Version. Bitte aktualisieren Sie zuerst DirectX. Sie können es auch von unserer Website herunterladen.</translation>
    </message>
    <message>
        <source>Microsoft DirectX Warning</source>
        <translation>Microsoft-DirectX-Warnung</translation>
    </message>
    <message>
        <source>Window Media Format Runtime Driver is necessary for Quintrel. You need to install it along with Quintrel. Now you can run Quintrel setup file again to reinstall it.</source>
        <translation>Quintrel benötigt den Window-Media-Format-Laufzeittreiber. Sie müssen ihn zusammen mit Quintrel installieren. Führen Sie jetzt das Quintrel-Setup erneut aus, um ihn neu zu installieren.</translation>
    </message>
    <message>
        <source>Window Media Format Runtime Driver Warning</source>
        <translation>Warnung zum Window-Media-Format-Laufzeittreiber</translation>
    </message>
</context>
<context>
    <name>CQuintrelDlg</name>
    <message>
        <source>CD to MP3/OGG</source>
        <translation>CD zu MP3/OGG</translation>
    </message>
    <message>
        <source>Audio Converter</source>
        <translation>Audio-Konverter</translation>
    </message>
    <message>
        <source>Video Converter</source>
        <translation>Video-Konverter</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>International advanced conversion engines!</source>
        <translation>Internationale, fortschrittliche Konvertierungs-Engines!</translation>
    </message>
    <message>
        <source>Support many kinds of CPU instruction sets!</source>
        <translation>Unterstützt viele Arten von CPU-Befehlssätzen!</translation>
    </message>
    <message>
        <source>Powerful, all-in-one, multimedia converter!</source>
        <translation>Leistungsstarker Multimedia-Konverter, alles in einem!</translation>
    </message>
    <message>
        <source>Excellent image and sound quality!</source>
        <translation>Hervorragende Bild- und Tonqualität!</translation>
    </message>
    <message>
        <source>A conversion is running. Stop it and quit?</source>
        <translation>Eine Konvertierung läuft. Abbrechen und beenden?</translation>
    </message>
</context>
<context>
    <name>CTaskPage</name>
    <message>
        <source>Conversion cancelled</source>
        <translation>Konvertierung abgebrochen</translation>
    </message>
    <message>
        <source>Conversion finished</source>
        <translation>Konvertierung beendet</translation>
    </message>
    <message>
        <source>The batch was stopped before its end.</source>
        <translation>Der Stapel wurde vor seinem Ende angehalten.</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) converted.</source>
        <translation>
            <numerusform>%n Datei konvertiert.</numerusform>
            <numerusform>%n Dateien konvertiert.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2 files could not be converted.</source>
        <translation>%1 von %2 Dateien konnten nicht konvertiert werden.</translation>
    </message>
    <message>
        <source>Task list is empty</source>
        <translation>Die Aufgabenliste ist leer</translation>
    </message>
    <message>
        <source>No private folder for temporary files could be made, so nothing was converted. Check that your runtime or cache folder is writable.</source>
        <translation>Es konnte kein privater Ordner für temporäre Dateien angelegt werden, daher wurde nichts konvertiert. Prüfen Sie, ob Ihr Laufzeit- oder Cache-Ordner beschreibbar ist.</translation>
    </message>
</context>
<context>
    <name>CUpdatePage</name>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>About Quintrel</source>
        <translation>Über Quintrel</translation>
    </message>
    <message>
        <source>Sorry, please make sure your computer is connected to the internet.</source>
        <translation>Bitte stellen Sie sicher, dass Ihr Computer mit dem Internet verbunden ist.</translation>
    </message>
    <message>
        <source>Upgrade-detect file on server is missing! You cannot upgrade your software automatically now. Please contact us in time at this email address: </source>
        <translation>Die Datei zur Versionserkennung fehlt auf dem Server! Sie können Ihre Software jetzt nicht automatisch aktualisieren. Bitte schreiben Sie uns umgehend an diese E-Mail-Adresse: </translation>
    </message>
    <message>
        <source>Warning: Your system file is missing, Quintrel can not get the version information. We suggest that you reinstall this software to fix it.</source>
        <translation>Warnung: Ihre Systemdatei fehlt, Quintrel kann die Versionsangabe nicht lesen. Wir empfehlen, diese Software neu zu installieren, um das zu beheben.</translation>
    </message>
    <message>
        <source>Good news! Software has detected a newer version of Quintrel. We suggest that you upgrade your Quintrel right now!</source>
        <translation>Gute Nachricht! Es gibt eine neuere Version von Quintrel. Wir empfehlen, Quintrel gleich jetzt zu aktualisieren!</translation>
    </message>
    <message>
        <source>Thank you for using Quintrel. Quintrel is currently up-to-date.</source>
        <translation>Danke, dass Sie Quintrel verwenden. Quintrel ist auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>The update server answered, but its answer could not be read as a version number. Quintrel cannot tell whether a newer version exists; please try again later.</source>
        <translation>Der Aktualisierungsserver hat geantwortet, aber seine Antwort ließ sich nicht als Versionsnummer lesen. Quintrel kann nicht sagen, ob es eine neuere Version gibt; bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Audio, video and CD conversion</source>
        <translation>Audio-, Video- und CD-Konvertierung</translation>
    </message>
    <message>
        <source>Update and Support</source>
        <translation>Aktualisierung und Hilfe</translation>
    </message>
    <message>
        <source>Check for a New Version</source>
        <translation>Nach neuer Version suchen</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Support kontaktieren</translation>
    </message>
    <message>
        <source>Visit Our Web Site</source>
        <translation>Unsere Website besuchen</translation>
    </message>
    <message>
        <source>Network Error</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>, Thank you!</source>
        <translation>, vielen Dank!</translation>
    </message>
    <message>
        <source>Server Error</source>
        <translation>Serverfehler</translation>
    </message>
    <message>
        <source>System file is missing</source>
        <translation>Systemdatei fehlt</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
</context>
<context>
    <name>CVideoClipDlg</name>
    <message>
        <source>1. If you don&apos;t want to split the video, just press &apos;OK&apos; button to continue.

2. If the source audio is the audio track of the source video, you&apos;d better not modify the start time and the stop time of the audio clip, because the values will be changed by video clip settings automatically to synchronize the audio.</source>
        <translation>1. Wenn Sie das Video nicht teilen möchten, drücken Sie einfach „OK“, um fortzufahren.

2. Ist das Quell-Audio die Tonspur des Quellvideos, ändern Sie Start- und Endzeit des Audioausschnitts besser nicht, denn die Werte werden von den Einstellungen des Videoausschnitts automatisch angepasst, damit der Ton synchron bleibt.</translation>
    </message>
    <message>
        <source>Split Video</source>
        <translation>Video teilen</translation>
    </message>
    <message>
        <source>Video clip</source>
        <translation>Videoausschnitt</translation>
    </message>
    <message>
        <source>Video &amp;total time (s):</source>
        <translation>Video-&amp;Gesamtdauer (s):</translation>
    </message>
    <message>
        <source>Video total time (seconds)</source>
        <translation>Video-Gesamtdauer (Sekunden)</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Video &amp;start:</source>
        <translation>Video-&amp;Start:</translation>
    </message>
    <message>
        <source>Video start time (seconds)</source>
        <translation>Video-Startzeit (Sekunden)</translation>
    </message>
    <message>
        <source>Video sto&amp;p:</source>
        <translation>Video-&amp;Ende:</translation>
    </message>
    <message>
        <source>Video stop time (seconds)</source>
        <translation>Video-Endzeit (Sekunden)</translation>
    </message>
    <message>
        <source>Audio clip</source>
        <translation>Audioausschnitt</translation>
    </message>
    <message>
        <source>Audio total t&amp;ime (s):</source>
        <translation>Audio-Gesamt&amp;dauer (s):</translation>
    </message>
    <message>
        <source>Audio total time (seconds)</source>
        <translation>Audio-Gesamtdauer (Sekunden)</translation>
    </message>
    <message>
        <source>&amp;Audio start:</source>
        <translation>&amp;Audio-Start:</translation>
    </message>
    <message>
        <source>Audio start time (seconds)</source>
        <translation>Audio-Startzeit (Sekunden)</translation>
    </message>
    <message>
        <source>Audio st&amp;op:</source>
        <translation>Audio-E&amp;nde:</translation>
    </message>
    <message>
        <source>Audio stop time (seconds)</source>
        <translation>Audio-Endzeit (Sekunden)</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Tipps</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Splitting Video Tips:</source>
        <translation>Tipps zum Teilen von Video:</translation>
    </message>
</context>
<context>
    <name>CVideoPage</name>
    <message>
        <source>Add a video file...</source>
        <translation>Eine Videodatei hinzufügen...</translation>
    </message>
    <message>
        <source>Add all video files in a folder...</source>
        <translation>Alle Videodateien eines Ordners hinzufügen...</translation>
    </message>
    <message>
        <source>Video Source</source>
        <translation>Videoquelle</translation>
    </message>
    <message>
        <source>Audio Source</source>
        <translation>Audioquelle</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Nach</translation>
    </message>
    <message>
        <source>You haven&apos;t add any video files to the task list.</source>
        <translation>Sie haben der Aufgabenliste noch keine Videodateien hinzugefügt.</translation>
    </message>
    <message>
        <source>Picture: %1, %2
Sound: %3, %4
Output: %5</source>
        <translation>Bild: %1, %2
Ton: %3, %4
Ausgabe: %5</translation>
    </message>
</context>
<context>
    <name>CVideoSettingsDlg</name>
    <message>
        <source>Video Output Settings</source>
        <translation>Video-Ausgabeeinstellungen</translation>
    </message>
    <message>
        <source>&amp;Video source:</source>
        <translation>&amp;Videoquelle:</translation>
    </message>
    <message>
        <source>Video source</source>
        <translation>Videoquelle</translation>
    </message>
    <message>
        <source>A&amp;udio source:</source>
        <translation>A&amp;udioquelle:</translation>
    </message>
    <message>
        <source>Audio source</source>
        <translation>Audioquelle</translation>
    </message>
    <message>
        <source>&amp;Logo picture:</source>
        <translation>&amp;Logobild:</translation>
    </message>
    <message>
        <source>Logo picture</source>
        <translation>Logobild</translation>
    </message>
    <message>
        <source>&amp;Resize:</source>
        <translation>&amp;Größe anpassen:</translation>
    </message>
    <message>
        <source>Resize</source>
        <translation>Größe anpassen</translation>
    </message>
    <message>
        <source>Output &amp;format:</source>
        <translation>Ausgabe&amp;format:</translation>
    </message>
    <message>
        <source>Output format</source>
        <translation>Ausgabeformat</translation>
    </message>
    <message>
        <source>AVI parameters</source>
        <translation>AVI-Parameter</translation>
    </message>
    <message>
        <source>Co&amp;mpressors:</source>
        <translation>Ko&amp;mpressoren:</translation>
    </message>
    <message>
        <source>Compressors</source>
        <translation>Kompressoren</translation>
    </message>
    <message>
        <source>Disable video &amp; audio compressor</source>
        <translation>Video- und Audiokompressor aus</translation>
    </message>
    <message>
        <source>Enable video compressor only</source>
        <translation>Nur Videokompressor an</translation>
    </message>
    <message>
        <source>Enable audio compressor only</source>
        <translation>Nur Audiokompressor an</translation>
    </message>
    <message>
        <source>Enable video &amp; audio compressor</source>
        <translation>Video- und Audiokompressor an</translation>
    </message>
    <message>
        <source>Vi&amp;deo compressor:</source>
        <translation>Vi&amp;deokompressor:</translation>
    </message>
    <message>
        <source>Video compressor</source>
        <translation>Videokompressor</translation>
    </message>
    <message>
        <source>&amp;Settings...</source>
        <translation>&amp;Einstellungen...</translation>
    </message>
    <message>
        <source>Video compressor settings</source>
        <translation>Einstellungen des Videokompressors</translation>
    </message>
    <message>
        <source>Aud&amp;io compressor:</source>
        <translation>Aud&amp;iokompressor:</translation>
    </message>
    <message>
        <source>Audio compressor</source>
        <translation>Audiokompressor</translation>
    </message>
    <message>
        <source>&amp;Width:</source>
        <translation>B&amp;reite:</translation>
    </message>
    <message>
        <source>Width (pixels)</source>
        <translation>Breite (Pixel)</translation>
    </message>
    <message>
        <source>&amp;Height:</source>
        <translation>&amp;Höhe:</translation>
    </message>
    <message>
        <source>Height (pixels)</source>
        <translation>Höhe (Pixel)</translation>
    </message>
    <message>
        <source>Frame r&amp;ate:</source>
        <translation>Bildr&amp;ate:</translation>
    </message>
    <message>
        <source>Frame rate (frames per second)</source>
        <translation>Bildrate (Bilder pro Sekunde)</translation>
    </message>
    <message>
        <source>MPG parameters</source>
        <translation>MPG-Parameter</translation>
    </message>
    <message>
        <source>MPEG &amp;quality:</source>
        <translation>MPEG-&amp;Qualität:</translation>
    </message>
    <message>
        <source>MPEG quality</source>
        <translation>MPEG-Qualität</translation>
    </message>
    <message>
        <source>E&amp;ncoding mode:</source>
        <translation>Kodier&amp;modus:</translation>
    </message>
    <message>
        <source>Encoding mode</source>
        <translation>Kodiermodus</translation>
    </message>
    <message>
        <source>VBR Mode</source>
        <translation>VBR-Modus</translation>
    </message>
    <message>
        <source>CBR Mode</source>
        <translation>CBR-Modus</translation>
    </message>
    <message>
        <source>Wid&amp;th:</source>
        <translation>Brei&amp;te:</translation>
    </message>
    <message>
        <source>Custom MPEG width (pixels)</source>
        <translation>Eigene MPEG-Breite (Pixel)</translation>
    </message>
    <message>
        <source>Hei&amp;ght:</source>
        <translation>Hö&amp;he:</translation>
    </message>
    <message>
        <source>Custom MPEG height (pixels)</source>
        <translation>Eigene MPEG-Höhe (Pixel)</translation>
    </message>
    <message>
        <source>Video &amp;bitrate (kbps):</source>
        <translation>Video-&amp;Bitrate (kbit/s):</translation>
    </message>
    <message>
        <source>Custom MPEG video bitrate (kbps)</source>
        <translation>Eigene MPEG-Video-Bitrate (kbit/s)</translation>
    </message>
    <message>
        <source>WMV parameters</source>
        <translation>WMV-Parameter</translation>
    </message>
    <message>
        <source>WMV qualit&amp;y:</source>
        <translation>WMV-Qualitä&amp;t:</translation>
    </message>
    <message>
        <source>WMV quality</source>
        <translation>WMV-Qualität</translation>
    </message>
    <message>
        <source>Custom &amp;profile:</source>
        <translation>Eigenes &amp;Profil:</translation>
    </message>
    <message>
        <source>Custom WMV profile</source>
        <translation>Eigenes WMV-Profil</translation>
    </message>
    <message>
        <source>&amp;Create profile...</source>
        <translation>Profil an&amp;legen...</translation>
    </message>
    <message>
        <source>Create a WMV profile</source>
        <translation>Ein WMV-Profil anlegen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Browse for the %1</source>
        <translation>%1 suchen</translation>
    </message>
    <message>
        <source>Please select a video file to convert:</source>
        <translation>Bitte wählen Sie eine Videodatei zum Konvertieren:</translation>
    </message>
    <message>
        <source>WebM, MKV and MP4 files</source>
        <translation>WebM-, MKV- und MP4-Dateien</translation>
    </message>
    <message>
        <source>Please choose a corresponding audio source:</source>
        <translation>Bitte wählen Sie eine passende Audioquelle:</translation>
    </message>
    <message>
        <source>(FLAC, Opus, M4A, WebM and MKV files)</source>
        <translation>(FLAC-, Opus-, M4A-, WebM- und MKV-Dateien)</translation>
    </message>
    <message>
        <source>Please select a bitmap as your personality logo:</source>
        <translation>Bitte wählen Sie ein Bild als persönliches Logo:</translation>
    </message>
    <message>
        <source>Custom WMV profile:</source>
        <translation>Eigenes WMV-Profil:</translation>
    </message>
    <message>
        <source>This compressor has no property page.</source>
        <translation>Dieser Kompressor hat keine Eigenschaftsseite.</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Tipps</translation>
    </message>
    <message>
        <source>Please choose a video file to convert.</source>
        <translation>Bitte wählen Sie eine Videodatei zum Konvertieren.</translation>
    </message>
    <message>
        <source>Task list is empty</source>
        <translation>Die Aufgabenliste ist leer</translation>
    </message>
    <message>
        <source>The Video Bitrate must be smaller than 8000 kbps which is the best quality of DVD format!</source>
        <translation>Die Video-Bitrate muss kleiner als 8000 kbit/s sein, der besten Qualität des DVD-Formats!</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Can&apos;t support the video file that you have just imported! Please specify another video file.</source>
        <translation>Die soeben importierte Videodatei wird nicht unterstützt! Bitte geben Sie eine andere Videodatei an.</translation>
    </message>
    <message>
        <source>Can&apos;t support the audio file that you have just imported! Please specify another audio file.</source>
        <translation>Die soeben importierte Audiodatei wird nicht unterstützt! Bitte geben Sie eine andere Audiodatei an.</translation>
    </message>
    <message>
        <source>%1 parameters</source>
        <translation>%1-Parameter</translation>
    </message>
    <message>
        <source>%1:</source>
        <translation>%1:</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Encoder speed</source>
        <translation>Geschwindigkeit des Encoders</translation>
    </message>
    <message>
        <source>Sound bitrate (kbps)</source>
        <translation>Ton-Bitrate (kbit/s)</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>unknown option: %1</source>
        <translation>unbekannte Option: %1</translation>
    </message>
    <message>
        <source>not a local file: %1</source>
        <translation>keine lokale Datei: %1</translation>
    </message>
    <message>
        <source>Usage: quintrel [OPTION]... [FILE]...
Convert audio and video files and rip audio CDs.

Each FILE is added to the audio or the video page by what it holds, a folder
as the folder import adds it; the settings dialog opens once for all of them.
When Quintrel is already running, the files go to its window.

  -h, --help     show this help and exit
  -v, --version  show the version and exit

To convert without the window, see quintrel-convert --help.
</source>
        <translation>Aufruf: quintrel [OPTION]... [DATEI]...
Konvertiert Audio- und Videodateien und liest Audio-CDs aus.

Jede DATEI kommt je nach Inhalt auf die Audio- oder die Videoseite, ein Ordner
wie beim Ordner-Import; der Einstellungsdialog öffnet sich einmal für alle.
Läuft Quintrel bereits, gehen die Dateien an sein Fenster.

  -h, --help     diese Hilfe zeigen und beenden
  -v, --version  die Version zeigen und beenden

Um ohne Fenster zu konvertieren, siehe quintrel-convert --help.
</translation>
    </message>
    <message>
        <source>Try &apos;quintrel --help&apos; for more.</source>
        <translation>Mehr dazu mit „quintrel --help“.</translation>
    </message>
</context>
<context>
    <name>ControlDialogs</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>MediaProfiles</name>
    <message>
        <source>Audio 32 Kbps, 22 kHz, Mono</source>
        <translation>Audio 32 kbit/s, 22 kHz, Mono</translation>
    </message>
    <message>
        <source>Audio 48 Kbps, 32 kHz, Mono</source>
        <translation>Audio 48 kbit/s, 32 kHz, Mono</translation>
    </message>
    <message>
        <source>Audio 64 Kbps, 44 kHz, Stereo</source>
        <translation>Audio 64 kbit/s, 44 kHz, Stereo</translation>
    </message>
    <message>
        <source>Audio 96 Kbps, 44 kHz, Stereo</source>
        <translation>Audio 96 kbit/s, 44 kHz, Stereo</translation>
    </message>
    <message>
        <source>Audio 160 Kbps, 44 kHz, Stereo</source>
        <translation>Audio 160 kbit/s, 44 kHz, Stereo</translation>
    </message>
    <message>
        <source>Audio 192 Kbps, 48 kHz, Stereo</source>
        <translation>Audio 192 kbit/s, 48 kHz, Stereo</translation>
    </message>
    <message>
        <source>Audio 128 Kbps, 44 kHz, Stereo</source>
        <translation>Audio 128 kbit/s, 44 kHz, Stereo</translation>
    </message>
    <message>
        <source>Video 176x144, 15 fps, 128 Kbps</source>
        <translation>Video 176×144, 15 B/s, 128 kbit/s</translation>
    </message>
    <message>
        <source>Video 240x180, 15 fps, 256 Kbps</source>
        <translation>Video 240×180, 15 B/s, 256 kbit/s</translation>
    </message>
    <message>
        <source>Video 320x240, 25 fps, 512 Kbps</source>
        <translation>Video 320×240, 25 B/s, 512 kbit/s</translation>
    </message>
    <message>
        <source>Video 640x480, 30 fps, 2 Mbps</source>
        <translation>Video 640×480, 30 B/s, 2 Mbit/s</translation>
    </message>
    <message>
        <source>Video 720x480, 30 fps, 3 Mbps</source>
        <translation>Video 720×480, 30 B/s, 3 Mbit/s</translation>
    </message>
    <message>
        <source>Video 320x240, 30 fps, 1 Mbps</source>
        <translation>Video 320×240, 30 B/s, 1 Mbit/s</translation>
    </message>
</context>
<context>
    <name>OutputCheck</name>
    <message>
        <source> or </source>
        <translation> oder </translation>
    </message>
    <message>
        <source>the file cannot be read: %1</source>
        <translation>die Datei kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>the file could not be measured</source>
        <translation>die Datei konnte nicht gemessen werden</translation>
    </message>
    <message>
        <source>the file holds no sound</source>
        <translation>die Datei enthält keinen Ton</translation>
    </message>
    <message>
        <source>the sound is %1, %2 expected</source>
        <translation>der Ton ist %1, erwartet war %2</translation>
    </message>
    <message>
        <source>the sound is at %1 Hz, %2 Hz expected</source>
        <translation>der Ton hat %1 Hz, erwartet waren %2 Hz</translation>
    </message>
    <message>
        <source>the sound has %1 channels, %2 expected</source>
        <translation>der Ton hat %1 Kanäle, erwartet waren %2</translation>
    </message>
    <message>
        <source>the file holds no pictures</source>
        <translation>die Datei enthält keine Bilder</translation>
    </message>
    <message>
        <source>the pictures are %1, %2 expected</source>
        <translation>die Bilder sind %1, erwartet war %2</translation>
    </message>
    <message>
        <source>the pictures are %1 x %2, %3 x %4 expected</source>
        <translation>die Bilder sind %1 x %2, erwartet waren %3 x %4</translation>
    </message>
    <message>
        <source>the file holds %1 s of sound, %2 s expected</source>
        <translation>die Datei enthält %1 s Ton, erwartet waren %2 s</translation>
    </message>
    <message>
        <source>the file holds %1 s of pictures, %2 s expected</source>
        <translation>die Datei enthält %1 s Bild, erwartet waren %2 s</translation>
    </message>
    <message>
        <source>the file does not decode cleanly (%1 errors; the first: %2)</source>
        <translation>die Datei lässt sich nicht fehlerfrei dekodieren (%1 Fehler; der erste: %2)</translation>
    </message>
    <message>
        <source>the decoded sound differs from the sound written</source>
        <translation>der dekodierte Ton weicht vom geschriebenen Ton ab</translation>
    </message>
    <message>
        <source>the file holds silence where the source has sound</source>
        <translation>die Datei enthält Stille, wo die Quelle Ton hat</translation>
    </message>
    <message>
        <source>the pictures are blank where the source has pictures</source>
        <translation>die Bilder sind leer, wo die Quelle Bilder hat</translation>
    </message>
    <message>
        <source>the output file could not be written: %1</source>
        <translation>die Ausgabedatei konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>the media control is not available</source>
        <translation>die Mediensteuerung ist nicht verfügbar</translation>
    </message>
    <message>
        <source>check failed: %1</source>
        <translation>Prüfung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>the CD control did not report the samples it read, so the file cannot be held against them</source>
        <translation>die CD-Steuerung hat die gelesenen Samples nicht gemeldet, daher kann die Datei nicht mit ihnen verglichen werden</translation>
    </message>
    <message>
        <source>the file does not decode cleanly (one error: %1)</source>
        <translation>die Datei lässt sich nicht fehlerfrei dekodieren (ein Fehler: %1)</translation>
    </message>
</context>
<context>
    <name>RipOptionsDlg</name>
    <message>
        <source>MP3 Settings</source>
        <translation>MP3-Einstellungen</translation>
    </message>
    <message>
        <source>VBR mode</source>
        <translation>VBR-Modus</translation>
    </message>
    <message>
        <source>VBR quality</source>
        <translation>VBR-Qualität</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <source>Bitrate:</source>
        <translation>Bitrate:</translation>
    </message>
    <message>
        <source>Channels:</source>
        <translation>Kanäle:</translation>
    </message>
    <message>
        <source>VBR mode:</source>
        <translation>VBR-Modus:</translation>
    </message>
    <message>
        <source>Sample rate:</source>
        <translation>Abtastrate:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>OGG Settings</source>
        <translation>OGG-Einstellungen</translation>
    </message>
    <message>
        <source>Minimum bitrate</source>
        <translation>Minimale Bitrate</translation>
    </message>
    <message>
        <source>Nominal bitrate</source>
        <translation>Nominale Bitrate</translation>
    </message>
    <message>
        <source>Maximum bitrate</source>
        <translation>Maximale Bitrate</translation>
    </message>
    <message>
        <source>Minimum bitrate:</source>
        <translation>Minimale Bitrate:</translation>
    </message>
    <message>
        <source>Nominal bitrate:</source>
        <translation>Nominale Bitrate:</translation>
    </message>
    <message>
        <source>Maximum bitrate:</source>
        <translation>Maximale Bitrate:</translation>
    </message>
</context>
<context>
    <name>RipRun</name>
    <message>
        <source>The track could not be read from the CD.</source>
        <translation>Der Titel konnte nicht von der CD gelesen werden.</translation>
    </message>
    <message>
        <source>The output file could not be written.</source>
        <translation>Die Ausgabedatei konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The encoder library could not be loaded, so the track could not be ripped.</source>
        <translation>Die Kodierbibliothek konnte nicht geladen werden, daher konnte der Titel nicht ausgelesen werden.</translation>
    </message>
    <message>
        <source>The encoder could not create the output file, so the track could not be ripped.</source>
        <translation>Der Kodierer konnte die Ausgabedatei nicht anlegen, daher konnte der Titel nicht ausgelesen werden.</translation>
    </message>
    <message>
        <source>The track could not be read from the CD, so it could not be ripped.</source>
        <translation>Der Titel konnte nicht von der CD gelesen werden, daher konnte er nicht ausgelesen werden.</translation>
    </message>
    <message>
        <source>Ripping an audio CD</source>
        <translation>Eine Audio-CD wird ausgelesen</translation>
    </message>
    <message>
        <source>Not ripped: the CD control refused Track %1 before it, which ended the run.</source>
        <translation>Nicht ausgelesen: Die CD-Steuerung hat den vorherigen Titel %1 abgelehnt, was den Lauf beendet hat.</translation>
    </message>
    <message>
        <source>The CD control did not accept the request.</source>
        <translation>Die CD-Steuerung hat die Anfrage nicht angenommen.</translation>
    </message>
    <message>
        <source>accurately ripped (confidence %1)</source>
        <translation>fehlerfrei gelesen (Vertrauen %1)</translation>
    </message>
    <message>
        <source>does not match (the rip may hold errors)</source>
        <translation>stimmt nicht überein (die Aufnahme kann Fehler enthalten)</translation>
    </message>
    <message>
        <source>not in the database</source>
        <translation>nicht in der Datenbank</translation>
    </message>
    <message>
        <source>The folder %1 could not be made.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>AccurateRip could not be asked (%1): none of the %2 ripped tracks was verified.</source>
        <translation>AccurateRip konnte nicht befragt werden (%1): keiner der %2 gelesenen Titel wurde geprüft.</translation>
    </message>
    <message>
        <source>%1 of %2 ripped tracks verified as accurately ripped by AccurateRip.</source>
        <translation>%1 von %2 gelesenen Titeln von AccurateRip als fehlerfrei bestätigt.</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>VideoRun</name>
    <message>
        <source>the media control is not available</source>
        <translation>die Mediensteuerung ist nicht verfügbar</translation>
    </message>
    <message>
        <source>the output file %1 is a source file and was left untouched</source>
        <translation>die Ausgabedatei %1 ist eine Quelldatei und blieb unberührt</translation>
    </message>
    <message>
        <source>the file cannot be read as video</source>
        <translation>die Datei kann nicht als Video gelesen werden</translation>
    </message>
    <message>
        <source>the sound source %1 cannot be read</source>
        <translation>die Tonquelle %1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Save failed! Please check your settings or specify another supported file.</source>
        <translation>Speichern fehlgeschlagen! Bitte prüfen Sie Ihre Einstellungen oder geben Sie eine andere unterstützte Datei an.</translation>
    </message>
    <message>
        <source>the media control wrote no output file</source>
        <translation>die Mediensteuerung hat keine Ausgabedatei geschrieben</translation>
    </message>
</context>
<context>
    <name>batch</name>
    <message>
        <source>Do nothing</source>
        <translation>Nichts tun</translation>
    </message>
    <message>
        <source>Shut down computer</source>
        <translation>Computer herunterfahren</translation>
    </message>
    <message>
        <source>%1 of %2 files could not be converted:
</source>
        <translation>%1 von %2 Dateien konnten nicht konvertiert werden:
</translation>
    </message>
    <message>
        <source>

These files were given new names, so that no output of this batch replaced another:</source>
        <translation>

Diese Dateien erhielten neue Namen, damit keine Ausgabe dieses Stapels eine andere ersetzt:</translation>
    </message>
    <message>
        <source>

This list is kept in %1.</source>
        <translation>

Diese Liste wird in %1 aufbewahrt.</translation>
    </message>
    <message>
        <source>

The computer will shut down. Press Cancel to keep it running.</source>
        <translation>

Der Computer wird heruntergefahren. Drücken Sie „Abbrechen“, damit er weiterläuft.</translation>
    </message>
    <message>
        <source>Conversion errors</source>
        <translation>Konvertierungsfehler</translation>
    </message>
    <message>
        <source>Conversion has been finished successfully! Programme will open the output folder for you to browse the converted files.</source>
        <translation>Die Konvertierung wurde erfolgreich beendet! Das Programm öffnet den Ausgabeordner, damit Sie die konvertierten Dateien ansehen können.</translation>
    </message>
    <message>
        <source>Congratulation</source>
        <translation>Glückwunsch</translation>
    </message>
    <message>
        <source>

Programme will open the output folder for you to browse the converted files.</source>
        <translation>

Das Programm öffnet den Ausgabeordner, damit Sie die konvertierten Dateien ansehen können.</translation>
    </message>
    <message>
        <source>

No file was converted.</source>
        <translation>

Es wurde keine Datei konvertiert.</translation>
    </message>
    <message>
        <source>You have cancelled the conversion process by force!</source>
        <translation>Sie haben die Konvertierung gewaltsam abgebrochen!</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>1 file was left out because its type is not supported.</source>
        <translation>1 Datei wurde ausgelassen, weil ihr Typ nicht unterstützt wird.</translation>
    </message>
    <message>
        <source>%1 files were left out because their type is not supported.</source>
        <translation>%1 Dateien wurden ausgelassen, weil ihr Typ nicht unterstützt wird.</translation>
    </message>
    <message>
        <source>whole file</source>
        <translation>ganze Datei</translation>
    </message>
    <message>
        <source>from %1 to %2 s</source>
        <translation>von %1 bis %2 s</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is %2, not a file to write into</source>
        <translation>„%1“ ist %2, keine Datei zum Hineinschreiben</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a pipe (FIFO)</source>
        <translation>eine Pipe (FIFO)</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>ein Gerät</translation>
    </message>
    <message>
        <source>No supported files were found in %1, so nothing was added.</source>
        <translation>In %1 wurden keine unterstützten Dateien gefunden, daher wurde nichts hinzugefügt.</translation>
    </message>
    <message>
        <source>The task list is full: it takes at most %1 files in one session.</source>
        <translation>Die Aufgabenliste ist voll: Sie fasst höchstens %1 Dateien in einer Sitzung.</translation>
    </message>
    <message>
        <source>The task list takes at most %1 files in one session; only %2 more can be added. No file was added.</source>
        <translation>Die Aufgabenliste fasst höchstens %1 Dateien in einer Sitzung; nur %2 weitere können hinzugefügt werden. Es wurde keine Datei hinzugefügt.</translation>
    </message>
    <message>
        <source>Task list is full</source>
        <translation>Die Aufgabenliste ist voll</translation>
    </message>
    <message>
        <source>

Every file was decoded back and checked.</source>
        <translation>

Jede Datei wurde zurückgelesen und geprüft.</translation>
    </message>
    <message>
        <source>

%1 of the files were decoded back and checked.</source>
        <translation>

%1 der Dateien wurden zurückgelesen und geprüft.</translation>
    </message>
</context>
<context>
    <name>formats</name>
    <message>
        <source>WAV Format</source>
        <translation>WAV-Format</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Kanäle</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <source>Sample size</source>
        <translation>Samplegröße</translation>
    </message>
    <message>
        <source>MP3 Format</source>
        <translation>MP3-Format</translation>
    </message>
    <message>
        <source>Bitrate (kbps)</source>
        <translation>Bitrate (kbit/s)</translation>
    </message>
    <message>
        <source>Channel mode</source>
        <translation>Kanalmodus</translation>
    </message>
    <message>
        <source>Joint Stereo</source>
        <translation>Joint Stereo</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>VBR Default</source>
        <translation>VBR Standard</translation>
    </message>
    <message>
        <source>WMA Format</source>
        <translation>WMA-Format</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>OGG Format</source>
        <translation>OGG-Format</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Better</source>
        <translation>Besser</translation>
    </message>
    <message>
        <source>Very good</source>
        <translation>Sehr gut</translation>
    </message>
    <message>
        <source>Excellent</source>
        <translation>Hervorragend</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Beste</translation>
    </message>
    <message>
        <source>APE Format</source>
        <translation>APE-Format</translation>
    </message>
    <message>
        <source>Compression</source>
        <translation>Kompression</translation>
    </message>
    <message>
        <source>Fast(Big files)</source>
        <translation>Schnell (große Dateien)</translation>
    </message>
    <message>
        <source>Slow</source>
        <translation>Langsam</translation>
    </message>
    <message>
        <source>Slowest(Small file)</source>
        <translation>Am langsamsten (kleine Datei)</translation>
    </message>
    <message>
        <source>AAC Format</source>
        <translation>AAC-Format</translation>
    </message>
    <message>
        <source>Bitrate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>CBR 32 kbps</source>
        <translation>CBR 32 kbit/s</translation>
    </message>
    <message>
        <source>CBR 40 kbps</source>
        <translation>CBR 40 kbit/s</translation>
    </message>
    <message>
        <source>CBR 48 kbps</source>
        <translation>CBR 48 kbit/s</translation>
    </message>
    <message>
        <source>CBR 56 kbps</source>
        <translation>CBR 56 kbit/s</translation>
    </message>
    <message>
        <source>CBR 64 kbps</source>
        <translation>CBR 64 kbit/s</translation>
    </message>
    <message>
        <source>CBR 80 kbps</source>
        <translation>CBR 80 kbit/s</translation>
    </message>
    <message>
        <source>CBR 96 kbps</source>
        <translation>CBR 96 kbit/s</translation>
    </message>
    <message>
        <source>CBR 112 kbps</source>
        <translation>CBR 112 kbit/s</translation>
    </message>
    <message>
        <source>CBR 128 kbps</source>
        <translation>CBR 128 kbit/s</translation>
    </message>
    <message>
        <source>CBR 144 kbps</source>
        <translation>CBR 144 kbit/s</translation>
    </message>
    <message>
        <source>CBR 160 kbps</source>
        <translation>CBR 160 kbit/s</translation>
    </message>
    <message>
        <source>CBR 192 kbps</source>
        <translation>CBR 192 kbit/s</translation>
    </message>
    <message>
        <source>CBR 224 kbps</source>
        <translation>CBR 224 kbit/s</translation>
    </message>
    <message>
        <source>CBR 256 kbps</source>
        <translation>CBR 256 kbit/s</translation>
    </message>
    <message>
        <source>CBR 320 kbps</source>
        <translation>CBR 320 kbit/s</translation>
    </message>
    <message>
        <source>CBR 448 kbps</source>
        <translation>CBR 448 kbit/s</translation>
    </message>
    <message>
        <source>VBR tape(lowest)</source>
        <translation>VBR Kassette (niedrigste)</translation>
    </message>
    <message>
        <source>VBR radio(low)</source>
        <translation>VBR Radio (niedrig)</translation>
    </message>
    <message>
        <source>VBR internet(medium)</source>
        <translation>VBR Internet (mittel)</translation>
    </message>
    <message>
        <source>VBR streaming(medium)</source>
        <translation>VBR Streaming (mittel)</translation>
    </message>
    <message>
        <source>VBR normal(high)</source>
        <translation>VBR normal (hoch)</translation>
    </message>
    <message>
        <source>VBR extreme(high)</source>
        <translation>VBR extrem (hoch)</translation>
    </message>
    <message>
        <source>VBR audiophile(higest)</source>
        <translation>VBR audiophil (höchste)</translation>
    </message>
    <message>
        <source>VBR transcoding(ultra)</source>
        <translation>VBR Transkodierung (ultra)</translation>
    </message>
    <message>
        <source>AVI Format</source>
        <translation>AVI-Format</translation>
    </message>
    <message>
        <source>MPG Format (VCD/SVCD/DVD/CUSTOM MPG)</source>
        <translation>MPG-Format (VCD/SVCD/DVD/EIGENES MPG)</translation>
    </message>
    <message>
        <source>WMV Format</source>
        <translation>WMV-Format</translation>
    </message>
    <message>
        <source>VCD PAL Mode</source>
        <translation>VCD-PAL-Modus</translation>
    </message>
    <message>
        <source>VCD NTSC Mode</source>
        <translation>VCD-NTSC-Modus</translation>
    </message>
    <message>
        <source>SVCD PAL Mode</source>
        <translation>SVCD-PAL-Modus</translation>
    </message>
    <message>
        <source>SVCD NTSC Mode</source>
        <translation>SVCD-NTSC-Modus</translation>
    </message>
    <message>
        <source>DVD PAL Mode</source>
        <translation>DVD-PAL-Modus</translation>
    </message>
    <message>
        <source>DVD NTSC Mode</source>
        <translation>DVD-NTSC-Modus</translation>
    </message>
    <message>
        <source>CUSTOM MPEG1</source>
        <translation>EIGENES MPEG1</translation>
    </message>
    <message>
        <source>CUSTOM MPEG2</source>
        <translation>EIGENES MPEG2</translation>
    </message>
    <message>
        <source>Resize preserving the aspect ratio</source>
        <translation>Größe unter Wahrung des Seitenverhältnisses ändern</translation>
    </message>
    <message>
        <source>Stretched to fit</source>
        <translation>Passend gestreckt</translation>
    </message>
    <message>
        <source>Resize crop</source>
        <translation>Größe ändern und beschneiden</translation>
    </message>
    <message>
        <source>MP4 (H.264 + AAC)</source>
        <translation>MP4 (H.264 + AAC)</translation>
    </message>
    <message>
        <source>MP4 (H.265 + AAC)</source>
        <translation>MP4 (H.265 + AAC)</translation>
    </message>
    <message>
        <source>WebM (VP9 + Opus)</source>
        <translation>WebM (VP9 + Opus)</translation>
    </message>
    <message>
        <source>WebM (AV1 + Opus)</source>
        <translation>WebM (AV1 + Opus)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a value of %2 (allowed: %3)</source>
        <translation>„%1“ ist kein Wert von %2 (erlaubt: %3)</translation>
    </message>
    <message>
        <source>unknown setting &quot;%1&quot; (this format takes: %2)</source>
        <translation>unbekannte Einstellung „%1“ (dieses Format nimmt: %2)</translation>
    </message>
    <message>
        <source>Best (CRF %1)</source>
        <translation>Beste (CRF %1)</translation>
    </message>
    <message>
        <source>High (CRF %1)</source>
        <translation>Hoch (CRF %1)</translation>
    </message>
    <message>
        <source>Good (CRF %1)</source>
        <translation>Gut (CRF %1)</translation>
    </message>
    <message>
        <source>Medium (CRF %1)</source>
        <translation>Mittel (CRF %1)</translation>
    </message>
    <message>
        <source>Low (CRF %1)</source>
        <translation>Niedrig (CRF %1)</translation>
    </message>
    <message>
        <source>%1 (slowest, smallest)</source>
        <translation>%1 (am langsamsten, am kleinsten)</translation>
    </message>
    <message>
        <source>%1 (fastest)</source>
        <translation>%1 (am schnellsten)</translation>
    </message>
</context>
<context>
    <name>platform</name>
    <message>
        <source>Going ahead in %1 seconds.</source>
        <translation>Es geht in %1 Sekunden weiter.</translation>
    </message>
    <message>
        <source>%1: the control could not be created (error 0x%2)</source>
        <translation>%1: Die Steuerung konnte nicht erzeugt werden (Fehler 0x%2)</translation>
    </message>
    <message>
        <source>%1: the control is not registered</source>
        <translation>%1: Die Steuerung ist nicht registriert</translation>
    </message>
    <message>
        <source>The output folder:

%1

is invalid or not specified!</source>
        <translation>Der Ausgabeordner:

%1

ist ungültig oder nicht angegeben!</translation>
    </message>
    <message>
        <source>The output folder you selected:

%1

doesn&apos;t exist, do you want to create it?</source>
        <translation>Der gewählte Ausgabeordner:

%1

existiert nicht. Möchten Sie ihn anlegen?</translation>
    </message>
    <message>
        <source>The output folder you selected:

%1

can&apos;t be created! Please select a new one.</source>
        <translation>Der gewählte Ausgabeordner:

%1

kann nicht angelegt werden! Bitte wählen Sie einen anderen.</translation>
    </message>
</context>
<context>
    <name>quintrel-convert</name>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 nimmt keinen Wert</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 braucht einen Wert</translation>
    </message>
    <message>
        <source>--format is given more than once</source>
        <translation>--format ist mehr als einmal angegeben</translation>
    </message>
    <message>
        <source>--set takes KEY=VALUE, not &quot;%1&quot;</source>
        <translation>--set nimmt SCHLÜSSEL=WERT, nicht „%1“</translation>
    </message>
    <message>
        <source>%1 takes seconds, such as 12 or 12.5, not &quot;%2&quot;</source>
        <translation>%1 nimmt Sekunden wie 12 oder 12.5, nicht „%2“</translation>
    </message>
    <message>
        <source>--output-folder needs a folder</source>
        <translation>--output-folder braucht einen Ordner</translation>
    </message>
    <message>
        <source>--jobs takes 1 to %1, not &quot;%2&quot;</source>
        <translation>--jobs nimmt 1 bis %1, nicht „%2“</translation>
    </message>
    <message>
        <source>--format is missing (--list-formats shows the formats)</source>
        <translation>--format fehlt (--list-formats zeigt die Formate)</translation>
    </message>
    <message>
        <source>no file to convert</source>
        <translation>keine Datei zum Konvertieren</translation>
    </message>
    <message>
        <source>the stop time of the clip should be bigger than zero</source>
        <translation>die Endzeit des Ausschnitts sollte größer als null sein</translation>
    </message>
    <message>
        <source>the start time of the clip should be smaller than the stop time</source>
        <translation>die Startzeit des Ausschnitts sollte kleiner als die Endzeit sein</translation>
    </message>
    <message>
        <source>unknown format &quot;%1&quot; (formats: %2)</source>
        <translation>unbekanntes Format „%1“ (Formate: %2)</translation>
    </message>
    <message>
        <source>unknown setting &quot;%1&quot; for %2 (this format takes: %3)</source>
        <translation>unbekannte Einstellung „%1“ für %2 (dieses Format nimmt: %3)</translation>
    </message>
    <message>
        <source>%1 has no values: the media control offers no sound profile</source>
        <translation>%1 hat keine Werte: das Medien-Steuerelement bietet kein Tonprofil</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a value of %2 (allowed: %3)</source>
        <translation>„%1“ ist kein Wert von %2 (erlaubt: %3)</translation>
    </message>
    <message>
        <source>%1 has no effect with the other settings</source>
        <translation>%1 wirkt mit den übrigen Einstellungen nicht</translation>
    </message>
    <message>
        <source>%1 is not a video profile of the media control (allowed: %2, or a .prx file)</source>
        <translation>%1 ist kein Videoprofil des Medien-Steuerelements (erlaubt: %2 oder eine .prx-Datei)</translation>
    </message>
    <message>
        <source>no such file: %1</source>
        <translation>keine solche Datei: %1</translation>
    </message>
    <message>
        <source>a sound profile of the media control (default: the last)</source>
        <translation>ein Tonprofil des Medien-Steuerelements (Vorgabe: das letzte)</translation>
    </message>
    <message>
        <source>none: the media control offers no sound profile</source>
        <translation>keine: das Medien-Steuerelement bietet kein Tonprofil</translation>
    </message>
    <message>
        <source>%1 (default: %2)</source>
        <translation>%1 (Vorgabe: %2)</translation>
    </message>
    <message>
        <source>%1: %2
Try &apos;%1 --help&apos;.</source>
        <translation>%1: %2
Mehr mit „%1 --help“.</translation>
    </message>
    <message>
        <source>%1: the version file %2 cannot be read: %3</source>
        <translation>%1: die Versionsdatei %2 kann nicht gelesen werden: %3</translation>
    </message>
    <message>
        <source>%1: the media control %2 cannot be registered</source>
        <translation>%1: das Medien-Steuerelement %2 kann nicht registriert werden</translation>
    </message>
    <message>
        <source>%1: no such file or folder</source>
        <translation>%1: keine solche Datei und kein solcher Ordner</translation>
    </message>
    <message>
        <source>%1: no supported files were found in %2</source>
        <translation>%1: in %2 wurden keine unterstützten Dateien gefunden</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>die Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the start time of the clip can&apos;t be bigger than the total time (%1 s)</source>
        <translation>die Startzeit des Ausschnitts darf nicht größer als die Gesamtzeit sein (%1 s)</translation>
    </message>
    <message>
        <source>the stop time of the clip can&apos;t be bigger than the total time (%1 s)</source>
        <translation>die Endzeit des Ausschnitts darf nicht größer als die Gesamtzeit sein (%1 s)</translation>
    </message>
    <message>
        <source>%1: the output folder %2 is not a valid folder path</source>
        <translation>%1: der Ausgabeordner %2 ist kein gültiger Ordnerpfad</translation>
    </message>
    <message>
        <source>%1: the output folder %2 is not a folder</source>
        <translation>%1: der Ausgabeordner %2 ist kein Ordner</translation>
    </message>
    <message>
        <source>%1: the output folder %2 cannot be made</source>
        <translation>%1: der Ausgabeordner %2 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>%1: made the output folder %2</source>
        <translation>%1: Ausgabeordner %2 angelegt</translation>
    </message>
    <message>
        <source>%1: cannot watch for Ctrl+C; nothing was converted</source>
        <translation>%1: Strg+C kann nicht überwacht werden; nichts wurde konvertiert</translation>
    </message>
    <message>
        <source>%1: --jobs does not apply: video is written one file at a time</source>
        <translation>%1: --jobs gilt hier nicht: Video wird Datei für Datei geschrieben</translation>
    </message>
    <message>
        <source>%1: the media control is not available; nothing was converted</source>
        <translation>%1: das Medien-Steuerelement ist nicht verfügbar; nichts wurde konvertiert</translation>
    </message>
    <message>
        <source>too many files: one run takes at most %1</source>
        <translation>zu viele Dateien: ein Lauf nimmt höchstens %1</translation>
    </message>
    <message>
        <source>the sound source %1: %2</source>
        <translation>die Tonquelle %1: %2</translation>
    </message>
    <message>
        <source>%1: nothing to convert</source>
        <translation>%1: nichts zu konvertieren</translation>
    </message>
    <message>
        <source>%1: checked</source>
        <translation>%1: geprüft</translation>
    </message>
    <message>
        <source>%1: standard output is closed; cancelling</source>
        <translation>%1: die Standardausgabe ist geschlossen; Abbruch</translation>
    </message>
    <message>
        <source>%1: %2 was taken by an earlier file of this run; written as %3</source>
        <translation>%1: %2 war schon von einer früheren Datei dieses Laufs belegt; geschrieben als %3</translation>
    </message>
    <message>
        <source>Usage: %1 --format ID [--set KEY=VALUE]... [--start SECONDS] [--stop SECONDS]
           [--output-folder DIR] [--jobs N] [--no-check] FILE...
       %1 --list-formats | --help | --version

Converts each FILE with the formats and settings of Quintrel&apos;s audio and video
pages. A folder adds the files in it that the page&apos;s folder import takes.

  --format ID          the output format: an audio format or a video kind
  --set KEY=VALUE      one of the format&apos;s settings; may be repeated
  --list-formats       lists each format with its settings (default marked *)
  --start SECONDS      convert a clip from here (default 0)
  --stop SECONDS       ... to here (default: the end of each file)
  --output-folder DIR  where the outputs go, made if missing (default:
                       %2 for audio,
                       %3 for video)
  --jobs N             audio files converted at once, 1 to %4 (default: one per
                       core); video is written one file at a time
  --no-check           do not decode each output back to check it before it is
                       put in place (checked by default)
  --help, --version

Outputs are named as the pages name them; a name an earlier file of the same
run took gets &quot; (2)&quot;. Standard output lists each written file; progress (on a
terminal), FILE: checked for each file checked, and failures, as FILE: reason,
go to standard error.

Exit status: 0 every file converted, 1 some failed, 2 a usage error,
130 interrupted (Ctrl+C cancels as the page&apos;s Cancel does: no partial output
is left under a final name).
</source>
        <translation>Aufruf: %1 --format ID [--set SCHLÜSSEL=WERT]... [--start SEKUNDEN] [--stop SEKUNDEN]
           [--output-folder ORDNER] [--jobs N] [--no-check] DATEI...
       %1 --list-formats | --help | --version

Konvertiert jede DATEI mit den Formaten und Einstellungen der Audio- und
Videoseite von Quintrel. Ein Ordner fügt die Dateien darin hinzu, die der
Ordnerimport der Seite nimmt.

  --format ID             das Ausgabeformat: ein Audioformat oder eine Videoart
  --set SCHLÜSSEL=WERT    eine Einstellung des Formats; mehrfach möglich
  --list-formats          zeigt jedes Format mit seinen Einstellungen (Vorgabe mit *)
  --start SEKUNDEN        einen Ausschnitt ab hier konvertieren (Vorgabe 0)
  --stop SEKUNDEN         ... bis hier (Vorgabe: das Ende jeder Datei)
  --output-folder ORDNER  wohin die Ausgaben gehen, angelegt wenn nötig (Vorgabe:
                          %2 für Audio,
                          %3 für Video)
  --jobs N                gleichzeitig konvertierte Audiodateien, 1 bis %4 (Vorgabe:
                          eine je Kern); Video wird Datei für Datei geschrieben
  --no-check              jede Ausgabe nicht zurück dekodieren und prüfen, bevor sie
                          an ihren Platz kommt (Vorgabe: geprüft)
  --help, --version

Ausgaben werden benannt wie auf den Seiten; ein Name, den eine frühere Datei
desselben Laufs schon belegt, bekommt &quot; (2)&quot;. Die Standardausgabe nennt jede
geschriebene Datei; Fortschritt (auf einem Terminal), DATEI: geprüft für jede
geprüfte Datei und Fehler, als DATEI: Grund, gehen auf die Standardfehlerausgabe.

Rückgabewert: 0 jede Datei konvertiert, 1 manche fehlgeschlagen, 2 ein
Aufruffehler, 130 unterbrochen (Strg+C bricht ab wie Abbrechen auf der Seite:
keine halbe Ausgabe bleibt unter einem endgültigen Namen zurück).
</translation>
    </message>
</context>
<context>
    <name>toolkit</name>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Starten</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>A&amp;bbrechen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Task list</source>
        <translation>Aufgabenliste</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>After conversion</source>
        <translation>Nach der Konvertierung</translation>
    </message>
    <message>
        <source>Current file</source>
        <translation>Aktuelle Datei</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Output folder:</source>
        <translation>Ausgabeordner:</translation>
    </message>
    <message>
        <source>After conversion:</source>
        <translation>Nach der Konvertierung:</translation>
    </message>
    <message>
        <source>Current file:</source>
        <translation>Aktuelle Datei:</translation>
    </message>
    <message>
        <source>All files:</source>
        <translation>Alle Dateien:</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>converting</source>
        <translation>wird konvertiert</translation>
    </message>
    <message>
        <source>converting (%1%)</source>
        <translation>wird konvertiert (%1 %)</translation>
    </message>
    <message>
        <source>done</source>
        <translation>fertig</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>Please select a folder to save output files</source>
        <translation>Bitte wählen Sie einen Ordner für die Ausgabedateien</translation>
    </message>
    <message>
        <source>Please specify a folder:</source>
        <translation>Bitte geben Sie einen Ordner an:</translation>
    </message>
    <message>
        <source>checked</source>
        <translation>geprüft</translation>
    </message>
    <message>
        <source>check failed</source>
        <translation>Prüfung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Chec&amp;k each file after converting</source>
        <translation>Jede Datei nach dem Konvertieren &amp;prüfen</translation>
    </message>
    <message>
        <source>Check each file after converting</source>
        <translation>Jede Datei nach dem Konvertieren prüfen</translation>
    </message>
    <message>
        <source>Please select a folder or create a new folder to save output files</source>
        <translation>Bitte wählen Sie einen Ordner oder legen Sie einen neuen an, um die Ausgabedateien zu speichern</translation>
    </message>
    <message>
        <source>Please select a folder, all supported files will be imported.</source>
        <translation>Bitte wählen Sie einen Ordner; alle unterstützten Dateien darin werden importiert.</translation>
    </message>
    <message>
        <source>The folder holds more than %1 supported files; only the first %1 are listed.</source>
        <translation>Der Ordner enthält mehr als %1 unterstützte Dateien; nur die ersten %1 werden aufgeführt.</translation>
    </message>
</context>
</TS>
