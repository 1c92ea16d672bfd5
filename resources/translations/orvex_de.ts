<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>BirthdayEdit</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Choose from a calendar</source>
        <translation>Aus einem Kalender wählen</translation>
    </message>
</context>
<context>
    <name>CameraControls</name>
    <message>
        <source>Stop recording</source>
        <translation>Aufnahme beenden</translation>
    </message>
    <message>
        <source>Start recording</source>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Unfreeze</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>Standbild</translation>
    </message>
    <message>
        <source>Let the picture run again</source>
        <translation>Bild weiterlaufen lassen</translation>
    </message>
    <message>
        <source>Freeze the picture</source>
        <translation>Bild anhalten</translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>Take a photo</source>
        <translation>Ein Foto aufnehmen</translation>
    </message>
</context>
<context>
    <name>CameraOperator</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Failed to create directory!</source>
        <translation>Ordner konnte nicht angelegt werden!</translation>
    </message>
    <message>
        <source>Failed to start recording!</source>
        <translation>Aufnahme konnte nicht gestartet werden!</translation>
    </message>
    <message>
        <source>Open audio device failed, video will without audio stream.</source>
        <translation>Audiogerät konnte nicht geöffnet werden, das Video wird ohne Ton aufgenommen.</translation>
    </message>
    <message>
        <source>Failed to save picture!</source>
        <translation>Bild konnte nicht gespeichert werden!</translation>
    </message>
    <message>
        <source>Failed to save video!</source>
        <translation>Video konnte nicht gespeichert werden!</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>The recording stopped: the disk is full.</source>
        <translation>Die Aufnahme wurde beendet: Der Datenträger ist voll.</translation>
    </message>
    <message>
        <source>The recording stopped: the video could not be written.</source>
        <translation>Die Aufnahme wurde beendet: Das Video konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The first %1 were saved.</source>
        <translation>Die ersten %1 wurden gespeichert.</translation>
    </message>
</context>
<context>
    <name>CameraViewerStackedWidget</name>
    <message>
        <source>Looking for camera...</source>
        <translation>Kamera wird gesucht...</translation>
    </message>
</context>
<context>
    <name>CameraViewerWidget</name>
    <message>
        <source>Freeze</source>
        <translation>Standbild</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>White Balance OK</source>
        <translation>Weißabgleich OK</translation>
    </message>
</context>
<context>
    <name>DatabaseDialog</name>
    <message>
        <source>Connecting...</source>
        <translation>Verbindung wird hergestellt...</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>Datenbank</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Database name</source>
        <translation>Datenbankname</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Testen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>kept in the secret store, not in Orvex.ini</source>
        <translation>im Schlüsselbund gespeichert, nicht in Orvex.ini</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>Verbindung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>the database</source>
        <translation>der Datenbank</translation>
    </message>
    <message>
        <source>Connected to %1: no patient tables yet.</source>
        <translation>Verbunden mit %1: noch keine Patiententabellen.</translation>
    </message>
    <message>
        <source>Connected to %1: %2 patients, %3 records.</source>
        <translation>Verbunden mit %1: %2 Patienten, %3 Aufnahmen.</translation>
    </message>
    <message>
        <source>The password could not be stored.</source>
        <translation>Das Passwort konnte nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>DiagnosticForm</name>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Diagnostic Record</source>
        <translation>Untersuchungsaufnahmen</translation>
    </message>
    <message>
        <source>Patient Info</source>
        <translation>Patientendaten</translation>
    </message>
</context>
<context>
    <name>DiagnosticRecordPage</name>
    <message>
        <source>Photo</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>1080 Sheets</source>
        <translation>1080 Bilder</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>1080 Paragraph</source>
        <translation>1080 Videos</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Letzte Woche</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Letzter Monat</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>%1 Sheets</source>
        <translation>%1 Bilder</translation>
    </message>
    <message>
        <source>%1 Paragraph</source>
        <translation>%1 Videos</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Delete records?</source>
        <translation>Aufnahmen löschen?</translation>
    </message>
    <message>
        <source>Store this record to PACS?</source>
        <translation>Diese Aufnahme im PACS speichern?</translation>
    </message>
    <message>
        <source>Store these records to PACS?</source>
        <translation>Diese Aufnahmen im PACS speichern?</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Failed to operate C-Store</source>
        <translation>C-Store fehlgeschlagen</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>These records are not stored for this patient and were not sent:</source>
        <translation>Diese Aufnahmen sind für diesen Patienten nicht gespeichert und wurden nicht gesendet:</translation>
    </message>
</context>
<context>
    <name>ExportReportDialog</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Bericht</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Gender:</source>
        <translation>Geschlecht:</translation>
    </message>
    <message>
        <source>Age:</source>
        <translation>Alter:</translation>
    </message>
    <message>
        <source>ID number:</source>
        <translation>ID-Nummer:</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Letzte Woche</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Letzter Monat</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Select 6 photos maximum</source>
        <translation>Höchstens 6 Fotos auswählen</translation>
    </message>
    <message>
        <source>Exam number:</source>
        <translation>Untersuchungsnummer:</translation>
    </message>
    <message>
        <source>Admission number</source>
        <translation>Aufnahmenummer</translation>
    </message>
    <message>
        <source>Examination part</source>
        <translation>Untersuchter Bereich</translation>
    </message>
    <message>
        <source>Clinical diagnosis</source>
        <translation>Klinische Diagnose</translation>
    </message>
    <message>
        <source>Findings</source>
        <translation>Befund</translation>
    </message>
    <message>
        <source>Pathologic diagnosis</source>
        <translation>Pathologische Diagnose</translation>
    </message>
    <message>
        <source>Suggestion</source>
        <translation>Empfehlung</translation>
    </message>
    <message>
        <source>Doctor</source>
        <translation>Arzt</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Send to PACS</source>
        <translation>An PACS senden</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Store this record to PACS?</source>
        <translation>Diese Aufnahme im PACS speichern?</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>Hinweis</translation>
    </message>
</context>
<context>
    <name>FileOpener</name>
    <message>
        <source>Remind</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>No program on this computer is set up to open this file:
%1</source>
        <translation>Auf diesem Computer ist kein Programm zum Öffnen dieser Datei eingerichtet:
%1</translation>
    </message>
</context>
<context>
    <name>HospitalDialog</name>
    <message>
        <source>Hospital Name Setting</source>
        <translation>Krankenhausname</translation>
    </message>
    <message>
        <source>Hospital:</source>
        <translation>Krankenhaus:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Abteilung:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>KeySettingDialog</name>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>Standbild</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Button settings</source>
        <translation>Tasteneinstellungen</translation>
    </message>
    <message>
        <source>Button 1:</source>
        <translation>Taste 1:</translation>
    </message>
    <message>
        <source>Button 2:</source>
        <translation>Taste 2:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>LanguageName</name>
    <message>
        <source>LANGUAGE</source>
        <translation>Deutsch</translation>
    </message>
</context>
<context>
    <name>MainForm</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Add a patient</source>
        <translation>Patient hinzufügen</translation>
    </message>
    <message>
        <source>List of Patient</source>
        <translation>Patientenliste</translation>
    </message>
    <message>
        <source>Camera preview</source>
        <translation>Kameravorschau</translation>
    </message>
    <message>
        <source>Worklist</source>
        <translation>Arbeitsliste</translation>
    </message>
    <message>
        <source>Failed to take the worklist item!</source>
        <translation>Der Arbeitslisteneintrag konnte nicht übernommen werden!</translation>
    </message>
    <message>
        <source>Several patients in the register have the ID %1 and the name %2.</source>
        <translation>Mehrere Patienten im Register haben die ID %1 und den Namen %2.</translation>
    </message>
    <message>
        <source>The ID %1 is in the register, but not with the name %2.</source>
        <translation>Die ID %1 ist im Register, aber nicht mit dem Namen %2.</translation>
    </message>
    <message>
        <source>The ID %1 is in the register, but not with the name %2 and the issuer of the ID %3.</source>
        <translation>Die ID %1 ist im Register, aber nicht mit dem Namen %2 und dem Aussteller der ID %3.</translation>
    </message>
    <message>
        <source>Choose the patient of this examination, or register a new patient.</source>
        <translation>Den Patienten dieser Untersuchung auswählen oder einen neuen Patienten anlegen.</translation>
    </message>
    <message>
        <source>Open the chosen patient</source>
        <translation>Ausgewählten Patienten öffnen</translation>
    </message>
    <message>
        <source>Register a new patient</source>
        <translation>Neuen Patienten anlegen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Orvex</source>
        <translation>Orvex</translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation>Kamera:</translation>
    </message>
    <message>
        <source>HID:</source>
        <translation>HID:</translation>
    </message>
    <message>
        <source>Remaining space of hard disk:</source>
        <translation>Freier Speicherplatz:</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Stop recording?</source>
        <translation>Aufnahme beenden?</translation>
    </message>
    <message>
        <source>Disk full, please change path or release disk space</source>
        <translation>Datenträger voll, bitte Pfad ändern oder Speicherplatz freigeben</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Disk available space is less than 500MB</source>
        <translation>Freier Speicherplatz unter 500MB</translation>
    </message>
    <message>
        <source>Disk is full, stop recording</source>
        <translation>Datenträger voll, Aufnahme beendet</translation>
    </message>
    <message>
        <source>Looking for camera...</source>
        <translation>Kamera wird gesucht...</translation>
    </message>
    <message>
        <source>Please stop recording</source>
        <translation>Bitte zuerst die Aufnahme beenden</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Exit this software?</source>
        <translation>Programm beenden?</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>Bedienung</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Darstellung</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Image Format</source>
        <translation>Bildformat</translation>
    </message>
    <message>
        <source>Name Format</source>
        <translation>Namensformat</translation>
    </message>
    <message>
        <source>Save Path</source>
        <translation>Speicherpfad</translation>
    </message>
    <message>
        <source>PACS Setting</source>
        <translation>PACS-Einstellungen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Top Display</source>
        <translation>Immer im Vordergrund</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>No Flip</source>
        <translation>Nicht spiegeln</translation>
    </message>
    <message>
        <source>Horizontal Flip</source>
        <translation>Horizontal spiegeln</translation>
    </message>
    <message>
        <source>Vertical Flip</source>
        <translation>Vertikal spiegeln</translation>
    </message>
    <message>
        <source>Rotate 0</source>
        <translation>Drehen 0°</translation>
    </message>
    <message>
        <source>Rotate 90</source>
        <translation>Drehen 90°</translation>
    </message>
    <message>
        <source>Rotate 180</source>
        <translation>Drehen 180°</translation>
    </message>
    <message>
        <source>Rotate 270</source>
        <translation>Drehen 270°</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>Standbild</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Hospital Name Setting</source>
        <translation>Krankenhausname</translation>
    </message>
    <message>
        <source>Report Name Setting</source>
        <translation>Berichtsname</translation>
    </message>
    <message>
        <source>Video Setting</source>
        <translation>Videoeinstellungen</translation>
    </message>
    <message>
        <source>Key Setting</source>
        <translation>Tasteneinstellungen</translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>Wasserzeichen</translation>
    </message>
    <message>
        <source>FirstName LastName</source>
        <translation>Vorname Nachname</translation>
    </message>
    <message>
        <source>LastName FirstName</source>
        <translation>Nachname Vorname</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Video devices</source>
        <translation>Videogeräte</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Audio devices</source>
        <translation>Audiogeräte</translation>
    </message>
    <message>
        <source>Orvex 1.1</source>
        <translation>Orvex 1.1</translation>
    </message>
    <message>
        <source>Failed to open the video device</source>
        <translation>Videogerät konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Fail to load translation file</source>
        <translation>Übersetzungsdatei konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>Fail to install translation</source>
        <translation>Übersetzung konnte nicht aktiviert werden</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>Datenbank</translation>
    </message>
    <message>
        <source>Orvex uses the new database from its next start.</source>
        <translation>Orvex verwendet die neue Datenbank ab dem nächsten Start.</translation>
    </message>
    <message>
        <source>The recording stopped at %1: the connection to the camera was lost.</source>
        <translation>Die Aufnahme wurde um %1 beendet: Die Verbindung zur Kamera ging verloren.</translation>
    </message>
    <message>
        <source>What was recorded until then has been saved.</source>
        <translation>Was bis dahin aufgenommen wurde, ist gespeichert.</translation>
    </message>
</context>
<context>
    <name>NoSoundMark</name>
    <message>
        <source>No sound</source>
        <translation>Kein Ton</translation>
    </message>
    <message>
        <source>No microphone chosen</source>
        <translation>Kein Mikrofon gewählt</translation>
    </message>
    <message>
        <source>The microphone did not open</source>
        <translation>Das Mikrofon ließ sich nicht öffnen</translation>
    </message>
    <message>
        <source>Microphone lost</source>
        <translation>Mikrofon getrennt</translation>
    </message>
</context>
<context>
    <name>PACSDialog</name>
    <message>
        <source>PACS Setting</source>
        <translation>PACS-Einstellungen</translation>
    </message>
</context>
<context>
    <name>PACSWidget</name>
    <message>
        <source>SCU AE:</source>
        <translation>SCU-AE:</translation>
    </message>
    <message>
        <source>SCP AE:</source>
        <translation>SCP-AE:</translation>
    </message>
    <message>
        <source>SCP Host:</source>
        <translation>SCP-Host:</translation>
    </message>
    <message>
        <source>SCP Port:</source>
        <translation>SCP-Port:</translation>
    </message>
    <message>
        <source>Connection Test</source>
        <translation>Verbindungstest</translation>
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
        <source>Send echo dimse successfully</source>
        <translation>Echo erfolgreich gesendet</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Worklist Host:</source>
        <translation>Worklist-Host:</translation>
    </message>
    <message>
        <source>Worklist Port:</source>
        <translation>Worklist-Port:</translation>
    </message>
    <message>
        <source>Worklist AE:</source>
        <translation>Worklist-AE:</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Testen</translation>
    </message>
    <message>
        <source>Testing…</source>
        <translation>Verbindung wird getestet…</translation>
    </message>
    <message>
        <source>Station Name:</source>
        <translation>Stationsname:</translation>
    </message>
</context>
<context>
    <name>Patient</name>
    <message>
        <source>Male</source>
        <translation>Männlich</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Weiblich</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Divers</translation>
    </message>
</context>
<context>
    <name>PatientChoiceDialog</name>
    <message>
        <source>ID number</source>
        <translation>ID-Nummer</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Geschlecht</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>PatientInfoDialog</name>
    <message>
        <source>Patient Info</source>
        <translation>Patientendaten</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;* &lt;/span&gt;ID number&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;* &lt;/span&gt;ID-Nummer&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;* &lt;/span&gt;First Name&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;* &lt;/span&gt;Vorname&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;*&lt;/span&gt; Last Name&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;*&lt;/span&gt; Nachname&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;*&lt;/span&gt; Gender&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;*&lt;/span&gt; Geschlecht&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>Land</translation>
    </message>
    <message>
        <source>City/Area</source>
        <translation>Stadt/Region</translation>
    </message>
    <message>
        <source>Street</source>
        <translation>Straße</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>Bemerkung</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Info invaild</source>
        <translation>Ungültige Angaben</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>The patient could not be stored in the patient database %1:
%2</source>
        <translation>Der Patient konnte nicht in der Patientendatenbank %1 gespeichert werden:
%2</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>The ID number may have at most %1 characters.</source>
        <translation>Die ID-Nummer darf höchstens %1 Zeichen lang sein.</translation>
    </message>
    <message>
        <source>The first name may have at most %1 characters.</source>
        <translation>Der Vorname darf höchstens %1 Zeichen lang sein.</translation>
    </message>
    <message>
        <source>The last name may have at most %1 characters.</source>
        <translation>Der Nachname darf höchstens %1 Zeichen lang sein.</translation>
    </message>
    <message>
        <source>Please enter the date of birth, or tick &quot;Unknown&quot; when it is not known.</source>
        <translation>Bitte das Geburtsdatum eingeben oder „Unbekannt“ ankreuzen, wenn es nicht bekannt ist.</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>The ID number %1 is already given to the patient(s) below. Open the patient instead, or store a different person under the same ID number?</source>
        <translation>Die ID-Nummer %1 ist bereits an den/die unten stehenden Patienten vergeben. Stattdessen diesen Patienten öffnen oder eine andere Person unter derselben ID-Nummer speichern?</translation>
    </message>
    <message>
        <source>Open this patient</source>
        <translation>Diesen Patienten öffnen</translation>
    </message>
    <message>
        <source>Store as another person</source>
        <translation>Als andere Person speichern</translation>
    </message>
</context>
<context>
    <name>PatientListForm</name>
    <message>
        <source>List of Patient</source>
        <translation>Patientenliste</translation>
    </message>
    <message>
        <source>ID number</source>
        <translation>ID-Nummer</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Geschlecht</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>Date of Examination</source>
        <translation>Untersuchungsdatum</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Date of Inspection</source>
        <translation>Prüfdatum</translation>
    </message>
    <message>
        <source>Remarks</source>
        <translation>Bemerkungen</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Are you sure to delete this patient?</source>
        <translation>Diesen Patienten wirklich löschen?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Failed to delete record file of this patient</source>
        <translation>Die Aufnahmedateien dieses Patienten konnten nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Delete patient failed</source>
        <translation>Patient konnte nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message numerus="yes">
        <source>%n other patient(s) have this ID number.</source>
        <translation>
            <numerusform>%n weiterer Patient hat diese ID-Nummer.</numerusform>
            <numerusform>%n weitere Patienten haben diese ID-Nummer.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RecordingRecovery</name>
    <message>
        <source>1 interrupted recording was recovered</source>
        <translation>1 unterbrochene Aufnahme wurde wiederhergestellt</translation>
    </message>
    <message numerus="yes">
        <source>%n interrupted recordings were recovered</source>
        <translation>
            <numerusform>%n unterbrochene Aufnahme wurde wiederhergestellt</numerusform>
            <numerusform>%n unterbrochene Aufnahmen wurden wiederhergestellt</numerusform>
        </translation>
    </message>
    <message>
        <source>anonymous</source>
        <translation>anonym</translation>
    </message>
</context>
<context>
    <name>ReportDocument</name>
    <message>
        <source>Endoscopic Examination Report</source>
        <translation>Endoskopischer Untersuchungsbericht</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Abteilung:</translation>
    </message>
    <message>
        <source>Name: </source>
        <translation>Name: </translation>
    </message>
    <message>
        <source>Gender: </source>
        <translation>Geschlecht: </translation>
    </message>
    <message>
        <source>Age: </source>
        <translation>Alter: </translation>
    </message>
    <message>
        <source>ID number: </source>
        <translation>ID-Nummer: </translation>
    </message>
    <message>
        <source>Admission number: </source>
        <translation>Aufnahmenummer: </translation>
    </message>
    <message>
        <source>Examination part: </source>
        <translation>Untersuchter Bereich: </translation>
    </message>
    <message>
        <source>Clinical diagnosis: </source>
        <translation>Klinische Diagnose: </translation>
    </message>
    <message>
        <source>Findings:</source>
        <translation>Befund:</translation>
    </message>
    <message>
        <source>Pathologic diagnosis:</source>
        <translation>Pathologische Diagnose:</translation>
    </message>
    <message>
        <source>Suggestion:</source>
        <translation>Empfehlung:</translation>
    </message>
    <message>
        <source>Exam number: </source>
        <translation>Untersuchungsnummer: </translation>
    </message>
    <message>
        <source>Doctor: </source>
        <translation>Arzt: </translation>
    </message>
</context>
<context>
    <name>ReportNameDialog</name>
    <message>
        <source>Report name cannot be empty</source>
        <translation>Der Berichtsname darf nicht leer sein</translation>
    </message>
    <message>
        <source>The maximum length of report name is %1</source>
        <translation>Der Berichtsname darf höchstens %1 Zeichen lang sein</translation>
    </message>
    <message>
        <source>Report Name Setting</source>
        <translation>Berichtsname</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ReportPreviewerDialog</name>
    <message>
        <source>Print preview</source>
        <translation>Druckvorschau</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Fit to Width</source>
        <translation>An Breite anpassen</translation>
    </message>
    <message>
        <source>Fit in View</source>
        <translation>Ganze Seite</translation>
    </message>
</context>
<context>
    <name>SavePathDialog</name>
    <message>
        <source>Path does not exist</source>
        <translation>Der Pfad existiert nicht</translation>
    </message>
    <message>
        <source>Path is not valid or read only</source>
        <translation>Der Pfad ist ungültig oder schreibgeschützt</translation>
    </message>
    <message>
        <source>Path cannot be the installation path or its subpath</source>
        <translation>Der Pfad darf nicht der Installationspfad oder ein Unterordner davon sein</translation>
    </message>
    <message>
        <source>Path Setting</source>
        <translation>Pfadeinstellung</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ScrollAreaThumbnail</name>
    <message>
        <source>Remind</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Select %1 files maximum</source>
        <translation>Höchstens %1 Dateien auswählen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>C-Store</source>
        <translation>C-Store</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Delete this record?</source>
        <translation>Diese Aufnahme löschen?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>These records are not stored for this patient and were not deleted:</source>
        <translation>Diese Aufnahmen sind für diesen Patienten nicht gespeichert und wurden nicht gelöscht:</translation>
    </message>
</context>
<context>
    <name>SendProgressDialog</name>
    <message>
        <source>C-Store</source>
        <translation>C-Store</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Sending file %1 of %2</source>
        <translation>Datei %1 von %2 wird gesendet</translation>
    </message>
    <message>
        <source>Preparing to send</source>
        <translation>Senden wird vorbereitet</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Wird angehalten...</translation>
    </message>
    <message>
        <source>Success to operate C-Store</source>
        <translation>C-Store erfolgreich ausgeführt</translation>
    </message>
    <message>
        <source>Failed to operate C-Store</source>
        <translation>C-Store fehlgeschlagen</translation>
    </message>
    <message>
        <source>Sending was cancelled.</source>
        <translation>Das Senden wurde abgebrochen.</translation>
    </message>
    <message>
        <source>%1 of %2 files were sent.</source>
        <translation>%1 von %2 Dateien wurden gesendet.</translation>
    </message>
</context>
<context>
    <name>ThumbnailWidget</name>
    <message>
        <source>File lost</source>
        <translation>Datei fehlt</translation>
    </message>
</context>
<context>
    <name>WaterMarkSettingDialog</name>
    <message>
        <source>Images</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>The selected image can not be open</source>
        <translation>Das gewählte Bild kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Watermark Setting</source>
        <translation>Wasserzeichen</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Text:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>Photo:</source>
        <translation>Bild:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>WorklistDialog</name>
    <message>
        <source>Worklist</source>
        <translation>Arbeitsliste</translation>
    </message>
    <message>
        <source>Scheduled date:</source>
        <translation>Geplantes Datum:</translation>
    </message>
    <message>
        <source>Only this station</source>
        <translation>Nur dieser Arbeitsplatz</translation>
    </message>
    <message>
        <source>Query</source>
        <translation>Abfragen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Patient ID</source>
        <translation>Patienten-ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Birthday</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>Geschlecht</translation>
    </message>
    <message>
        <source>Accession Number</source>
        <translation>Auftragsnummer</translation>
    </message>
    <message>
        <source>Requested Procedure</source>
        <translation>Angeforderte Untersuchung</translation>
    </message>
    <message>
        <source>Scheduled Time</source>
        <translation>Geplante Zeit</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Querying the worklist ...</source>
        <translation>Arbeitsliste wird abgefragt ...</translation>
    </message>
    <message>
        <source>Query cancelled</source>
        <translation>Abfrage abgebrochen</translation>
    </message>
    <message>
        <source>No scheduled examination on this day</source>
        <translation>Keine geplante Untersuchung an diesem Tag</translation>
    </message>
    <message>
        <source>Scheduled examinations: %1</source>
        <translation>Geplante Untersuchungen: %1</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>The patient of this item has no readable name.
Take the item anyway?</source>
        <translation>Der Patient dieses Eintrags hat keinen lesbaren Namen.
Eintrag trotzdem übernehmen?</translation>
    </message>
    <message>
        <source>(no readable name)</source>
        <translation>(kein lesbarer Name)</translation>
    </message>
</context>
<context>
    <name>WorklistQuery</name>
    <message>
        <source>No connection to the worklist server: %1</source>
        <translation>Keine Verbindung zum Arbeitslisten-Server: %1</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>The worklist server does not offer the Modality Worklist</source>
        <translation>Der Arbeitslisten-Server bietet keine Modality Worklist an</translation>
    </message>
    <message>
        <source>The worklist query could not be sent: %1</source>
        <translation>Die Arbeitslisten-Abfrage konnte nicht gesendet werden: %1</translation>
    </message>
    <message>
        <source>The worklist server did not answer within %1 seconds</source>
        <translation>Der Arbeitslisten-Server hat nicht innerhalb von %1 Sekunden geantwortet</translation>
    </message>
    <message>
        <source>The worklist server broke off: %1</source>
        <translation>Der Arbeitslisten-Server hat die Verbindung abgebrochen: %1</translation>
    </message>
    <message>
        <source>The worklist server answered something else</source>
        <translation>Der Arbeitslisten-Server hat unerwartet geantwortet</translation>
    </message>
    <message>
        <source>The worklist query failed with status %1</source>
        <translation>Die Arbeitslisten-Abfrage ist mit Status %1 fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>WorklistTake</name>
    <message>
        <source>The patient could not be stored in the patient database.</source>
        <translation>Der Patient konnte nicht in der Patientendatenbank gespeichert werden.</translation>
    </message>
    <message>
        <source>The order could not be stored in the patient database.</source>
        <translation>Der Auftrag konnte nicht in der Patientendatenbank gespeichert werden.</translation>
    </message>
    <message>
        <source>The patient could not be looked up in the patient database.</source>
        <translation>Der Patient konnte in der Patientendatenbank nicht gesucht werden.</translation>
    </message>
</context>
<context>
    <name>ZDicom</name>
    <message>
        <source>H.264 level %1</source>
        <translation>H.264 Level %1</translation>
    </message>
    <message>
        <source>The video is coded in %1. Only H.264 videos are sent to DICOM; it was not sent.</source>
        <translation>Das Video ist in %1 codiert. An DICOM werden nur H.264-Videos gesendet; es wurde nicht gesendet.</translation>
    </message>
    <message>
        <source>The video is H.264 in the %1 profile. A DICOM video must be H.264 High, Main or Constrained Baseline profile; it was not sent.</source>
        <translation>Das Video ist H.264 im Profil %1. Ein DICOM-Video muss H.264 im Profil High, Main oder Constrained Baseline sein; es wurde nicht gesendet.</translation>
    </message>
    <message>
        <source>The video is %1×%2 (%3). A DICOM video may be at most 1920×1080 in H.264; it was not sent.</source>
        <translation>Das Video hat %1×%2 Bildpunkte (%3). Ein DICOM-Video in H.264 darf höchstens 1920×1080 groß sein; es wurde nicht gesendet.</translation>
    </message>
    <message>
        <source>The video is %1×%2 at %3 frames a second (%4). A DICOM video may be at most H.264 level 4.2 and 60 frames a second; it was not sent.</source>
        <translation>Das Video hat %1×%2 Bildpunkte bei %3 Bildern pro Sekunde (%4). Ein DICOM-Video darf höchstens H.264 Level 4.2 und 60 Bilder pro Sekunde haben; es wurde nicht gesendet.</translation>
    </message>
</context>
<context>
    <name>ZMessageBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Remind</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Start failed, check if it is running</source>
        <translation>Start fehlgeschlagen, läuft das Programm bereits?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>The patient database cannot be opened, so no patient can be stored.
File: %1
Reason: %2</source>
        <translation>Die Patientendatenbank kann nicht geöffnet werden, es können keine Patienten gespeichert werden.
Datei: %1
Grund: %2</translation>
    </message>
    <message>
        <source>The patient database server cannot be reached. Photos and videos are still stored, and their records are written when the server is back.
Server: %1
Reason: %2</source>
        <translation>Der Server der Patientendatenbank ist nicht erreichbar. Fotos und Videos werden weiter gespeichert, ihre Einträge werden geschrieben, sobald der Server wieder erreichbar ist.
Server: %1
Grund: %2</translation>
    </message>
</context>
</TS>
