#pragma once

/** Command identifiers of the editor: the map carries out the edit and view
    commands, the window the file commands. */
namespace CommandIDs
{
    enum
    {
        fileNew = 0x1000,
        fileOpen = 0x1001,
        fileSave = 0x1002,
        fileSaveAs = 0x1A02,
        fileImport = 0x1003,
        audioMidiSettings = 0x1004,
        fileExit = 0x1005,
        fileExportSfz = 0x1006,

        editUndo = 0x2000,
        editRedo = 0x2001,
        editCopy = 0x2003,
        editPaste = 0x2004,
        editDelete = 0x2005,
        editAutoMap = 0x2006,
        editSelectAll = 0x2007,
        editMiddleCIsC3 = 0x2008,
        editMiddleCIsC4 = 0x2009,
        viewZoomIn = 0x2010,
        viewZoomOut = 0x2011,
        viewZoomToFit = 0x2012
    };
}
