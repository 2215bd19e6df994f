// Reading a file into the input pane.
#pragma once

#include <QByteArray>
#include <QString>

#include "app/core/prepared_text.h"

namespace quillmere::app {

class TWorkControl;

// Decodes the bytes of an imported file as UTF-8; a leading UTF-8 byte-order mark is
// skipped. Malformed sequences become U+FFFD, one per maximal invalid subsequence.
QString DecodeImportedBytes(const QByteArray& bytes);

// The whole content of a file. Raises EInOutError "Cannot open file "%s". %s" (the file
// name and the system's reason) when the file cannot be opened, "Cannot read file ..."
// when reading fails.
QByteArray ReadFileBytes(const QString& file_name);

// Reads the whole file and decodes it as DecodeImportedBytes does, block by block as it is
// read (`block` bytes at a time), so that the file's bytes are never held whole. Raises
// EInOutError "Cannot open file "%s". %s" (the file name and the system's reason) when the
// file cannot be opened, "Cannot read file ..." when reading fails. With a `control`, each
// block is a stopping point that reports progress and may raise ECancelled (safe to run
// off the user-interface thread; nothing is shared but the control).
QString ReadImportedFile(const QString& file_name, TWorkControl* control = nullptr,
                         qsizetype block = 1 << 18);

// ReadImportedFile prepared for the input pane: equal to PreparePaneText of its text, with
// the line index built block by block while the text is decoded, in one pass; its Form
// tells how the file's bytes became the text.
TPreparedPaneText ReadImportedPaneText(const QString& file_name, TWorkControl* control = nullptr,
                                       qsizetype block = 1 << 18);

}  // namespace quillmere::app
