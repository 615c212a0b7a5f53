#include "core/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "core/error.h"
#include "core/format.h"
#include "core/settings.h"
#include "core/system.h"
#include "core/text.h"

namespace xb {
namespace {

// An output file of a setting: the descriptor and the name it was opened under.
struct OutFile {
  int fd = -1;
  std::string name;
  bool reporting = false;  // its write error is with the error block now
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    name.clear();
  }
};

struct OutputState {
  int row = 0, col = 0;
  ConsoleSink console = nullptr;
  ConsoleSink error = nullptr;
  OutFile alternate, extra, printer;
  bool consoleReporting = false;
  // Every file a setting held in this run, by absolute path: reopened without the additive
  // flag, such a file is continued (restoring a saved setting), never emptied.
  std::set<std::string> used[3];
};
OutputState& out() {
  static OutputState s;
  return s;
}

OutFile* fileOf(int which) {
  switch (which) {
    case set::kAltFile: return &out().alternate;
    case set::kExtraFile: return &out().extra;
    case set::kPrintFile: return &out().printer;
  }
  return nullptr;
}

std::set<std::string>* usedOf(int which) {
  switch (which) {
    case set::kAltFile: return &out().used[0];
    case set::kExtraFile: return &out().used[1];
    case set::kPrintFile: return &out().used[2];
  }
  return nullptr;
}

std::string absolute(const std::string& name) {
  std::error_code ec;
  auto p = std::filesystem::absolute(name, ec);
  return ec ? name : p.lexically_normal().string();
}

// Writes all of text; errno of the failure otherwise.
int writeAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return ENOSPC;
    done += static_cast<size_t>(w);
  }
  return 0;
}

// A failed write goes to the error block with the system's code: retry writes the text
// again, the default leaves it unwritten on that output. A failure while that error is
// being handled (the handler writing to the same output) is not raised again.
void writeOrRaise(const std::function<int()>& attempt, bool& reporting, const std::string& name,
                  const char* operation) {
  int err = attempt();
  if (err == 0 || reporting) return;
  reporting = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{reporting};
  auto e = makeError(gen::kWrite, "Output cannot be written: " + name, operation, "TERM");
  e->fileName = name;
  e->osCode = osCodeOfErrno(err);
  e->canRetry = true;
  e->canDefault = true;
  settleError(e, [&]() -> std::optional<Value> {
    err = attempt();
    // Built in place: moving a Value into the optional trips a false "maybe uninitialized"
    // of GCC 12 in the sanitizer build.
    if (err == 0) return std::optional<Value>(std::in_place, true);
    e->osCode = osCodeOfErrno(err);
    return std::nullopt;
  });
}

// Console gets the text as it is; files get CP850 with CR LF line ends.
void moveCursor(std::string_view text) {
  for (char c : text) {
    if (c == '\n') {
      ++out().row;
      out().col = 0;
    } else if (c == '\r') {
      out().col = 0;
    } else {
      ++out().col;
    }
  }
}

void write(std::string_view text, const char* operation) {
  if (setFlag(set::kConsole)) {
    moveCursor(text);
    if (out().console) out().console(text);
    else {
      std::string u = cpToUtf8(text);
      writeOrRaise([&] {
        std::clearerr(stdout);
        if (std::fwrite(u.data(), 1, u.size(), stdout) != u.size() || std::fflush(stdout) != 0)
          return errno ? errno : EIO;
        return 0;
      }, out().consoleReporting, "(standard output)", operation);
    }
  }
  auto toFile = [&](int flag, OutFile& f) {
    if (f.fd >= 0 && setFlag(flag))
      writeOrRaise([&] { return f.fd >= 0 ? writeAll(f.fd, text) : 0; }, f.reporting, f.name, operation);
  };
  toFile(set::kAlternate, out().alternate);
  toFile(set::kExtra, out().extra);
  toFile(set::kPrinter, out().printer);
}

std::string joined(Args args) {
  std::string s;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) s += ' ';
    s += outputText(args[i]);
  }
  return s;
}

}  // namespace

std::string outputText(const Value& v) {
  switch (v.type()) {
    case Type::Nil: return "NIL";
    case Type::Character: return v.str();
    case Type::Numeric: return numberDefaultText(v.num(), v.number().width, v.number().decimals);
    case Type::Date: return dateToText(v.date());
    case Type::Logical: return v.logical() ? ".T." : ".F.";
    case Type::Array: return "{...}";
    case Type::Object: return "{...}";
    case Type::Block: return "{||...}";
  }
  return {};
}

namespace {
void var2char(const Value& v, std::string& out, std::vector<const Array*>& open) {
  switch (v.type()) {
    case Type::Numeric: {
      std::string t = outputText(v);
      out += t.substr(std::min(t.find_first_not_of(' '), t.size()));
      return;
    }
    case Type::Array: {
      const Array* a = v.array().get();
      if (std::find(open.begin(), open.end(), a) != open.end()) {
        out += "{...}";
        return;
      }
      open.push_back(a);
      out += '{';
      for (size_t i = 0; i < a->items().size(); ++i) {
        if (i) out += ", ";
        const Value& e = a->items()[i];
        if (e.isChar()) out += "\"" + e.str() + "\"";
        else var2char(e, out, open);
      }
      out += '}';
      open.pop_back();
      return;
    }
    case Type::Object: out += v.object()->className(); return;
    default: out += outputText(v); return;
  }
}
}  // namespace

std::string Var2Char(const Value& v) {
  std::string out;
  std::vector<const Array*> open;
  var2char(v, out, open);
  return out;
}

int Row() { return out().row; }
int Col() { return out().col; }

void SetPos(const Value& row, const Value& col) {
  auto fits = [](const Value& v) { return v.isNum() && v.num() >= 0 && v.num() < 100000; };
  if (!fits(row) || !fits(col)) {
    auto e = makeError(gen::kArgument, "SetPos needs a row and a column of 0 or more", "SETPOS");
    e->args = arrayValue({row, col});
    e->canDefault = true;
    e->severity = kWarning;
    settleError(e, {});
    return;
  }
  out().row = static_cast<int>(row.num());
  out().col = static_cast<int>(col.num());
  if (setFlag(set::kConsole) && !out().console && ::isatty(STDOUT_FILENO)) {
    std::printf("\x1b[%d;%dH", out().row + 1, out().col + 1);
    std::fflush(stdout);
  }
}

void QOut(Args args) { write("\r\n" + joined(args), "QOUT"); }
void QOut(std::initializer_list<Value> args) { QOut(Args(args)); }
void QQOut(Args args) { write(joined(args), "QQOUT"); }
void QQOut(std::initializer_list<Value> args) { QQOut(Args(args)); }

void OutErr(std::string_view text) {
  if (out().error) {
    out().error(text);
    return;
  }
  std::string u = cpToUtf8(text);
  std::fwrite(u.data(), 1, u.size(), stderr);
  std::fflush(stderr);
}
void OutErr(Args args) { OutErr(joined(args)); }

void setConsoleSink(ConsoleSink sink) { out().console = sink; }
void setErrorSink(ConsoleSink sink) { out().error = sink; }

namespace detail {

bool openOutputFile(int which, const std::string& name, std::optional<bool> additive, int& osCode) {
  OutFile* slot = fileOf(which);
  if (!slot) return false;
  if (name.empty()) {
    slot->close();
    return true;
  }
  const std::string key = absolute(name);
  std::set<std::string>& used = *usedOf(which);
  const bool append = additive.value_or(used.count(key) != 0);
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
  if (fd < 0) {
    osCode = osCodeOfPathErrno(errno, name);
    return false;
  }
  slot->close();
  slot->fd = fd;
  slot->name = name;
  used.insert(key);
  return true;
}

void closeOutputFiles() {
  out().alternate.close();
  out().extra.close();
  out().printer.close();
  for (auto& u : out().used) u.clear();
}

}  // namespace detail
}  // namespace xb
