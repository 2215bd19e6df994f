#include "app/core/import_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/background_work.h"
#include "app/core/large_text.h"
#include "app/core/page_prefault.h"
#include "app/core/pane_text.h"
#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::app {

namespace {

// Above this size a file's text is checked and indexed on a thread of its own, and its
// pages are made present from its end on another.
constexpr qint64 kLargeFileBytes = 4 << 20;

[[noreturn]] void RaiseFileError(const char* what, const QString& file_name, const QFile& file) {
  throw EInOutError(QStringLiteral("Cannot %1 file \"%2\". %3")
                        .arg(QLatin1String(what), file_name, file.errorString())
                        .toStdU16String());
}

// Opens `file` for reading. Only regular files are opened: opening a FIFO waits for a
// writer that may never come, and a device may never end; both would hold the caller.
void OpenForReading(QFile& file, const QString& file_name) {
  const QFileInfo info(file_name);
  if (info.exists() && !info.isFile()) {
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". Not a regular file")
                          .arg(file_name)
                          .toStdU16String());
  }
  if (!file.open(QIODevice::ReadOnly)) RaiseFileError("open", file_name, file);
}

// Gives the text its final size; a text with many multi-byte characters would keep a
// quarter or more of its room unused.
void FitText(QString& text, qsizetype units) {
  if (units == text.size()) return;
  const qsizetype room = text.size();
  text.truncate(units);
  if (units < room / 4 * 3) text.squeeze();
}

// Reads the file in blocks and decodes each into the text as it arrives. After every block
// `sink.Decoded(text, units)` is told that the first `units` of `text` are final, and
// `sink.Release()` is called before the text moves or goes (a file that grew, the final
// fit, an error), after which the sink must not read it. Only the bytes of one block and a
// sequence cut at its end are held, besides the text. `form` learns whether the file began
// with a byte-order mark and how many invalid sequences it holds.
template <class Sink>
QString ReadAndDecode(const QString& file_name, TWorkControl* control, qsizetype block, Sink& sink,
                      TTextFileForm& form) {
  QFile file(file_name);
  OpenForReading(file, file_name);
  // The size is a hint: a file that grows or shrinks meanwhile is read to its end all the
  // same. UTF-8 never takes fewer bytes than UTF-16 units.
  const qint64 size = file.size();
  QString text(static_cast<qsizetype>(std::max<qint64>(size, 0)), Qt::Uninitialized);
  // Declared after the text, so released before the text goes, also on an error.
  struct TRelease {
    Sink& Released;
    ~TRelease() { Released.Release(); }
  } const release{sink};
  std::optional<TPrefaultFromEnd> prefault;
  if (size > kLargeFileBytes) {
    prefault.emplace(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  }
  const auto step = static_cast<std::size_t>(std::max<qsizetype>(block, 1));
  std::vector<char> buffer(step + 4);
  std::size_t held = 0;  // bytes at the front of `buffer` not decoded yet
  qint64 read = 0;
  qsizetype units = 0;
  std::size_t invalid = 0;
  bool at_start = true;
  for (;;) {
    if (control != nullptr) {
      control->Step(static_cast<int>(std::min<qint64>(99, 100 * read / std::max<qint64>(size, 1))));
    }
    const qint64 got = file.read(buffer.data() + held, static_cast<qint64>(step));
    if (got < 0) RaiseFileError("read", file_name, file);
    read += got;
    held += static_cast<std::size_t>(got);
    const bool end = got == 0;
    std::string_view pending(buffer.data(), held);
    if (at_start) {
      if (pending.size() < utf::kUtf8ByteOrderMark.size() && !end) continue;
      at_start = false;
      form.ByteOrderMark = pending.starts_with(utf::kUtf8ByteOrderMark);
      pending = utf::WithoutUtf8ByteOrderMark(pending);
    }
    const std::size_t length = end ? pending.size() : utf::CompleteUtf8Prefix(pending);
    const auto needed = units + static_cast<qsizetype>(length);
    if (needed > text.size()) {
      prefault.reset();
      sink.Release();
      text.resize(std::max(needed, text.size() * 2));
    }
    units += static_cast<qsizetype>(utf::DecodeUtf8(
        pending.substr(0, length), reinterpret_cast<char16_t*>(text.data()) + units, invalid));
    if (prefault) prefault->Filled(static_cast<std::size_t>(units) * sizeof(QChar));
    sink.Decoded(std::as_const(text), units);
    if (end) break;
    held = pending.size() - length;
    std::memmove(buffer.data(), pending.data() + length, held);
  }
  if (file.error() != QFileDevice::NoError) RaiseFileError("read", file_name, file);
  form.InvalidUtf8 = static_cast<qsizetype>(invalid);
  // The terminating null that the fit writes is the last unit in use.
  if (prefault) prefault->Finish(static_cast<std::size_t>(units + 1) * sizeof(QChar));
  prefault.reset();
  sink.Release();
  FitText(text, units);
  return text;
}

struct TNoSink {
  void Decoded(const QString&, qsizetype) {}
  void Release() {}
};

// Checks a text being decoded for the characters the pane's line rules change, and indexes
// its lines, block by block. For a large file this runs on a thread of its own that follows
// the decoding thread: it reads only the part published as final (the decoder writes past
// it), so the two cores share the work. After Release, or without the thread, each block
// is followed where it is published.
class TTextFollower {
 public:
  explicit TTextFollower(bool threaded) {
    if (threaded) FThread = std::thread([this] { Run(); });
  }
  ~TTextFollower() { Release(); }
  TTextFollower(const TTextFollower&) = delete;
  TTextFollower& operator=(const TTextFollower&) = delete;

  void Decoded(const QString& text, qsizetype units) {
    if (!FThread.joinable()) return Follow({text.constData(), units});
    {
      const std::lock_guard lock(FMutex);
      FData = text.constData();
      FPublished = units;
    }
    FWake.notify_one();
  }
  // The thread follows what was published and ends.
  void Release() {
    if (!FThread.joinable()) return;
    {
      const std::lock_guard lock(FMutex);
      FEnd = true;
    }
    FWake.notify_one();
    FThread.join();
  }

  // Whether the text holds no CR and no NUL, and its index when so (both after Release).
  bool Plain() const { return FPlain; }
  TLineIndex& Index() { return FIndex; }

 private:
  // `text` is all of the text that is final so far.
  void Follow(QStringView text) {
    if (!FPlain) return;
    FPlain = !NeedsNormalizing(text.sliced(FChecked));
    FChecked = text.size();
    if (FPlain) FIndex.Extend(text);
  }

  void Run() {
    qsizetype done = 0;
    for (;;) {
      const QChar* data = nullptr;
      qsizetype published = 0;
      {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] { return FPublished != done || FEnd; });
        data = FData;
        published = FPublished;
      }
      if (published == done) return;  // ended, and everything published is followed
      Follow({data, published});
      done = published;
    }
  }

  bool FPlain = true;
  qsizetype FChecked = 0;
  TLineIndex FIndex;
  std::mutex FMutex;
  std::condition_variable FWake;
  const QChar* FData = nullptr;  // the text, while published
  qsizetype FPublished = 0;
  bool FEnd = false;
  std::thread FThread;
};

}  // namespace

QString DecodeImportedBytes(const QByteArray& bytes) {
  std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  view = utf::WithoutUtf8ByteOrderMark(view);
  // Decoded straight into the pane's string: a large file is held as bytes and as UTF-16
  // text, never a third time.
  QString text(static_cast<qsizetype>(view.size()), Qt::Uninitialized);
  FitText(text,
          static_cast<qsizetype>(utf::DecodeUtf8(view, reinterpret_cast<char16_t*>(text.data()))));
  return text;
}

QByteArray ReadFileBytes(const QString& file_name) {
  QFile file(file_name);
  OpenForReading(file, file_name);
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) RaiseFileError("read", file_name, file);
  return bytes;
}

QString ReadImportedFile(const QString& file_name, TWorkControl* control, qsizetype block) {
  TNoSink sink;
  TTextFileForm form;
  return ReadAndDecode(file_name, control, block, sink, form);
}

TPreparedPaneText ReadImportedPaneText(const QString& file_name, TWorkControl* control,
                                       qsizetype block) {
  // Each block is checked and indexed while it is still in a cache, on the other core for
  // a large file. A text with a CR or a NUL changes under the pane's line rules: it is
  // prepared the general way at the end.
  TTextFollower follower(QFileInfo(file_name).size() > kLargeFileBytes);
  TTextFileForm form;
  QString text = ReadAndDecode(file_name, control, block, follower, form);
  if (!follower.Plain()) {
    DescribeLineBreaks(text, form);
    TPreparedPaneText prepared = PreparePaneText(text);
    prepared.Form = form;
    return prepared;
  }
  // No CR and no NUL: the line breaks are LF (the form's default), as the pane keeps them.
  TPreparedPaneText prepared;
  prepared.Form = form;
  prepared.Large = IsLargePaneText(text);
  if (prepared.Large) {
    follower.Index().Finish(text);
    prepared.Index = std::move(follower.Index());
  }
  prepared.Text = std::move(text);
  return prepared;
}

}  // namespace quillmere::app
