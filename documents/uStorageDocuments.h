#pragma once
// The papers of a stored tyre set: the storage contract with its receipt, and the
// shelf label. Each is its template copied to the doc folder, its markers filled
// from the set, its customer and the shop's requisites, saved and opened.

#include <QString>

class QWidget;

enum class TStorageDoc { Contract, Label };

// Template base name and first part of the output name.
QString storageDocKind(TStorageDoc doc);

// Makes, saves and opens the document of the set; returns the file written, or
// empty when it could not be made (the user has been told why). A database error
// while reading the set is thrown on.
QString MakeStorageDocument(TStorageDoc doc, int setId, QWidget *parent);

// "с дисками" / "без дисков".
QString rimsText(bool withRims);
