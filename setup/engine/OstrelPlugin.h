#pragma once

// The contract between the setup engine and its action plug-ins: a shared
// library exporting "RunTimeExecute" with C linkage.
//
// The engine calls it twice with the same arguments. The first call passes no
// result buffer and returns the length of the result text (-1: the action
// failed). The second passes a buffer of that length + 1 bytes, which the
// plug-in fills with the result text and its terminating zero.
//
// variables:  the setup's whole variable table as comma text
//             (NAME,VALUE,NAME,VALUE...)
// parameters: the command's parameter text, variable references expanded
// progress:   reports a position (0 to 100) and a text; returns 1 to go on,
//             0 when the setup asks the plug-in to stop
// result:     comma text of NAME,VALUE pairs that the engine writes into its
//             variables (defining missing names)
//
// Comma text: items separated by ","; an item that is empty or holds a comma,
// a double quote, a blank or a line break is written between double quotes
// with its quotes doubled.
extern "C" {

typedef int (*OstrelPluginProgress)(int position, const char* text, void* data);

typedef int (*OstrelRunTimeExecute)(void* window, const char* variables, const char* parameters, OstrelPluginProgress progress,
                                    void* data, char* result);
}
