// Reading a file into the input pane.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillmere::app {

class TWorkControl;

// Decodes the bytes of an imported file as UTF-8; a leading UTF-8 byte-order mark is
// skipped. Malformed sequences become U+FFFD, one per maximal invalid subsequence.
// With a `control`, the bytes are decoded in blocks of `block` bytes (cut only before a
// byte that starts a sequence, so the result is the same), each block a stopping point
// that may raise ECancelled.
QString DecodeImportedBytes(const QByteArray& bytes, TWorkControl* control = nullptr,
                            qsizetype block = 16 << 20);

// The whole content of a file. Raises EInOutError "Cannot open file "%s". %s" (the file
// name and the system's reason) when the file cannot be opened, "Cannot read file ..."
// when reading fails. With a `control`, the file is read in blocks, each a stopping point
// that reports progress (0 to 50) and may raise ECancelled.
QByteArray ReadFileBytes(const QString& file_name, TWorkControl* control = nullptr);

// Reads the whole file and decodes it as DecodeImportedBytes does. Raises EInOutError
// "Cannot open file "%s". %s" (the file name and the system's reason) when the file
// cannot be opened or read. With a `control`, reading and decoding report their progress
// to it and stop with ECancelled once it is cancelled (safe to run off the user-interface
// thread; nothing is shared but the control).
QString ReadImportedFile(const QString& file_name, TWorkControl* control = nullptr);

}  // namespace quillmere::app
