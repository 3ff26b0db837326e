<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TFindDialog</name>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Fi&amp;nd what:</source>
        <translation>Su&amp;chen nach:</translation>
    </message>
    <message>
        <source>&amp;Find Next</source>
        <translation>&amp;Weitersuchen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>TFormMain</name>
    <message>
        <source>Error:</source>
        <translation>Fehler:</translation>
    </message>
    <message>
        <source>Start a new search</source>
        <translation>Eine neue Suche beginnen</translation>
    </message>
    <message>
        <source>Save the results into a file</source>
        <translation>Die Ergebnisse in einer Datei speichern</translation>
    </message>
    <message>
        <source>Start/stop the current search (F5)</source>
        <translation>Die aktuelle Suche starten oder anhalten (F5)</translation>
    </message>
    <message>
        <source>Copy selected results to clipboard</source>
        <translation>Die ausgewählten Ergebnisse in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Delete selected results</source>
        <translation>Die ausgewählten Ergebnisse löschen</translation>
    </message>
    <message>
        <source>Find a specific result</source>
        <translation>Ein bestimmtes Ergebnis suchen</translation>
    </message>
    <message>
        <source>Choose the language</source>
        <translation>Die Sprache wählen</translation>
    </message>
    <message>
        <source>&amp;Go on after read errors</source>
        <translation>Nach Lesefehlern &amp;fortfahren</translation>
    </message>
</context>
</TS>
