// Reading a file into the input pane.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillmere::app {

// Decodes the bytes of an imported file as UTF-8; a leading UTF-8 byte-order mark is
// skipped. Malformed sequences become U+FFFD, one per maximal invalid subsequence.
QString DecodeImportedBytes(const QByteArray& bytes);

// The whole content of a file. Raises EInOutError "Cannot open file "%s". %s" (the file
// name and the system's reason) when the file cannot be opened, "Cannot read file ..."
// when reading fails.
QByteArray ReadFileBytes(const QString& file_name);

// Reads the whole file and decodes it as DecodeImportedBytes does. Raises EInOutError
// "Cannot open file "%s". %s" (the file name and the system's reason) when the file
// cannot be opened or read.
QString ReadImportedFile(const QString& file_name);

}  // namespace quillmere::app
