// "gui-dump": the whole live widget tree of the GUI manager, with the
// manager's state and the open dialogs, as one line of JSON in
// "gui-dump.json" of the game directory. Nothing is written unless the whole
// tree could be read; a widget reachable along several paths is written once.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "automation/families.h"
#include "automation/gui_checks.h"
#include "base/ascii.h"
#include "base/log.h"
#include "base/os.h"
#include "fixtures/json_writer.h"
#include "game/context.h"
#include "gui/dialog.h"
#include "gui/manager.h"
#include "gui_checks/safe_readers.h"
#include "render/renderer.h"

namespace vux::test {
namespace {

// Longest text WriteJsonString asks SafeString for; a text SafeString refuses appears as null in
// the JSON.
constexpr std::size_t kTextLimit = 512;
// Roots are walked at depth 0, so a widget at depth 64 is still written and one at 65 fails the
// whole dump.
constexpr int kMaxDepth = 64;

// Holds an empty path until InitGuiDump has assigned it, so that call has to come before GuiDump.
std::filesystem::path& DumpPath() {
  static std::filesystem::path path;
  return path;
}

// The address is written as a decimal number, since JSON has no hexadecimal form. Equal pointers
// give equal numbers, which lets a reader match the entries of "flat", "dialogs" and "children"
// with the "addr" of a widget object.
void AppendPointer(std::string& out, const void* pointer) {
  out += std::to_string(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)));
}

// `rect` must point at four readable values; they are written in memory order.
void AppendRect(std::string& out, const std::int32_t* rect) {
  out += '[';
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out += ',';
    out += std::to_string(rect[i]);
  }
  out += ']';
}

// Only the addresses go here; the objects themselves stand in the "widgets" list.
void AppendPointerArray(std::string& out, const std::vector<const ui::GuiWidget*>& widgets) {
  out += '[';
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    if (i > 0) out += ',';
    AppendPointer(out, widgets[i]);
  }
  out += ']';
}

// Writes the members of one object: "key":value pairs after a leading comma
// unless it is the first.
class Members {
 public:
  // Keeps a reference to `out`, which must outlive it. The braces are the caller's job, and a
  // nested object needs its own instance because the comma state belongs to one object.
  explicit Members(std::string& out) : out_(out) {}
  // Returns the output so that the caller appends the value straight away. The key is not escaped,
  // so it has to be plain text without quotes or backslashes.
  std::string& Key(const char* key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
    return out_;
  }
  void Int(const char* key, std::int64_t value) { Key(key) += std::to_string(value); }
  void Pointer(const char* key, const void* pointer) { AppendPointer(Key(key), pointer); }
  void Text(const char* key, const char* text) { WriteJsonString(Key(key), text); }

 private:
  std::string& out_;
  bool first_ = true;
};

// Collects the widget objects as one comma-separated run in `text`, without the surrounding
// brackets. `written` serves both as the guard against repeats and as the count of widgets.
struct WidgetWriter {
  std::set<const ui::GuiWidget*> written;
  std::string text;

  // The result is false in every case, so a caller can log and give up in one return statement.
  bool Fail(const char* reason) {
    log::Write("autotest: FAILED gui-dump %s", reason);
    return false;
  }

  // Children and header are given as addresses only, so objects never nest in the output however
  // deep the tree is.
  void WriteObject(const ui::GuiWidget& widget, const gui::Children& children) {
    text += '{';
    Members m(text);
    m.Pointer("addr", &widget);
    m.Text("class", widget.ClassName());
    m.Int("type", widget.kind);
    m.Int("id", widget.id);
    AppendRect(m.Key("rect"), widget.rect);
    AppendRect(m.Key("base"), widget.base);
    m.Int("visible", widget.visible);
    m.Int("hovered", widget.hovered);
    m.Int("held", widget.held);
    m.Int("clicked", widget.clicked);
    m.Int("dirty", widget.dirty);
    m.Text("tooltip", gui::TooltipOf(widget));
    // The cast below is valid only for this kind; other widgets do not get the dialog members at
    // all.
    if (widget.kind == ui::kGuiDialog) {
      const auto& dialog = static_cast<const ui::GuiDialogData&>(widget);
      m.Text("name", gui::DialogNameOf(widget));
      m.Int("dialogId", dialog.dialog_id);
      m.Int("modal", dialog.modal);
      m.Int("draggable", dialog.draggable);
      m.Int("animating", dialog.animating);
      m.Pointer("titleBar", dialog.title_bar.get());
    }
    // The key is left out when there is no header, rather than written as 0.
    if (children.header != nullptr) m.Pointer("header", children.header);
    AppendPointerArray(m.Key("children"), children.children);
    text += '}';
  }

  // Walks depth first and writes a widget before its children, with the header last. A false
  // result ends the whole dump, and the reason has been logged by then.
  bool Write(const ui::GuiWidget* widget, int depth) {
    if (depth > kMaxDepth) return Fail("tree deeper than 64 levels");
    // The widget is marked before its children are visited, so a cycle ends here instead of
    // recursing. Meeting it again is not an error.
    if (!written.insert(widget).second) return true;
    if (written.size() > gui::kMaxListEntries) return Fail("too many widgets");
    gui::Children children;
    // The children are gathered before anything is appended, so a widget that fails here leaves no
    // half-written object in `text`.
    if (!gui::CollectChildren(*widget, children)) {
      log::Write("autotest: FAILED gui-dump children of widget %p type %d unreadable", static_cast<const void*>(widget),
                 widget->kind);
      return false;
    }
    // This widget is already in the set, so a size of 1 means it is the first object and needs no
    // comma.
    if (written.size() > 1) text += ',';
    WriteObject(*widget, children);
    for (const ui::GuiWidget* child : children.children) {
      if (!Write(child, depth + 1)) return false;
    }
    return children.header == nullptr || Write(children.header, depth + 1);
  }
};

// The "open" member; false with `reason` when the ring cannot be read.
bool AppendOpenDialogs(std::string& out, const ui::GuiManager& manager, std::string& reason) {
  std::vector<ui::GuiManagerDialogEntry> ring;
  if (!gui::RingEntries(manager, ring, reason)) return false;
  out += '[';
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const ui::GuiManagerDialogEntry& entry = ring[i];
    // The readability test has to come first, because the kind is read through the same pointer.
    if (!gui::WidgetReadable(entry.dialog) || entry.dialog->kind != ui::kGuiDialog) {
      reason = "open dialog entry unreadable";
      return false;
    }
    if (i > 0) out += ',';
    out += '{';
    Members m(out);
    m.Pointer("dialog", entry.dialog);
    m.Int("state", entry.state);
    m.Pointer("provider", entry.provider);
    // Reduced to 0 or 1: the dump tells whether there is a surface, not which one.
    m.Int("surface", entry.surface != 0 ? 1 : 0);
    out += '}';
  }
  out += ']';
  return true;
}

void AppendManager(std::string& out, ui::GuiManager& manager) {
  out += '{';
  Members m(out);
  m.Int("selection", 0);  // the engine's manager keeps no selection value
  m.Int("mode", manager.CurrentMode());
  m.Int("requestedMode", manager.RequestedMode());
  m.Pointer("provider", manager.VariableProvider());
  m.Pointer("main", manager.Root());
  m.Pointer("modeObject", manager.ModeObject());
  out += '}';
}

void GuiDump() {
  ui::GuiManager* manager = gui::Manager();
  std::string document;
  std::size_t widgets = 0, flat = 0;
  if (manager == nullptr) {
    log::Write("autotest: FAILED gui-dump needs a GUI manager and no arguments");
    return;
  }
  // BuildGuiDump logs its own reason for failing, and the file is not touched in that case.
  if (!BuildGuiDump(*manager, document, widgets, flat)) return;
  if (!fixtures::WriteDumpFile(DumpPath(), document)) {
    log::Write("autotest: FAILED gui-dump cannot write %s", DumpPath().string().c_str());
    return;
  }
  log::Write("autotest: gui-dump widgets=%zu flat=%zu bytes=%u", widgets, flat,
             static_cast<unsigned>(document.size()));
}

}  // namespace

// The text is first copied through SafeString, and null without quotes is written when that fails,
// so the output stays valid JSON.
void WriteJsonString(std::string& out, const char* text) {
  std::string bytes;
  if (!gui::SafeString(text, kTextLimit, bytes)) {
    out += "null";
    return;
  }
  out += '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte <= 0x7F) {
      out += c;
    } else {
      out += "\\u00";
      out += ascii::HexDigit(byte >> 4);
      out += ascii::HexDigit(byte);
    }
  }
  out += '"';
}

// The counts are set only on success. `document` may hold a partial text after a failure in the
// open dialogs, so it must not be used when the result is false.
bool BuildGuiDump(ui::GuiManager& manager, std::string& document, std::size_t& widget_count, std::size_t& flat_count) {
  std::vector<const ui::GuiWidget*> flat, dialogs;
  if (!gui::ChainWidgets(&manager.Widgets(), flat)) {
    log::Write("autotest: FAILED gui-dump %s", "widgets");
    return false;
  }
  if (!gui::ChainWidgets(&manager.DialogDefinitions(), dialogs)) {
    log::Write("autotest: FAILED gui-dump %s", "dialogs");
    return false;
  }
  const ui::GuiWidget* main = manager.Root();
  // A manager without a main container is accepted; only one that is present but unreadable fails
  // the dump.
  if (main != nullptr && !gui::WidgetReadable(main)) {
    log::Write("autotest: FAILED gui-dump %s", "main container unreadable");
    return false;
  }
  WidgetWriter writer;
  // The order of the roots decides where a shared widget appears: it is written at the first place
  // the walk reaches it.
  std::vector<const ui::GuiWidget*> roots = flat;
  roots.insert(roots.end(), dialogs.begin(), dialogs.end());
  if (main != nullptr) roots.push_back(main);
  for (const ui::GuiWidget* root : roots) {
    if (!writer.Write(root, 0)) return false;
  }
  const ui::Renderer* renderer = game::GetRenderer();
  // Without a renderer the size is given as 0,0 and the dump goes on.
  document = "{\"render\":[" + std::to_string(renderer != nullptr ? renderer->width : 0) + "," +
             std::to_string(renderer != nullptr ? renderer->height : 0) + "],\"manager\":";
  AppendManager(document, manager);
  document += ",\"flat\":";
  AppendPointerArray(document, flat);
  document += ",\"dialogs\":";
  AppendPointerArray(document, dialogs);
  document += ",\"open\":";
  std::string reason;
  if (!AppendOpenDialogs(document, manager, reason)) {
    log::Write("autotest: FAILED gui-dump %s", reason.c_str());
    return false;
  }
  document += ",\"widgets\":[";
  document += writer.text;
  document += "]}\n";
  widget_count = writer.written.size();
  flat_count = flat.size();
  return true;
}

void InitGuiDump(const std::u16string& directory) { DumpPath() = os::PathFromUtf16(directory) / "gui-dump.json"; }

// The result says whether the name was recognised, not whether the dump worked; failures show only
// in the log.
bool ExecuteGuiDumpCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name != "gui-dump") return false;
  if (!args.empty()) {
    log::Write("autotest: FAILED gui-dump needs a GUI manager and no arguments");
    return true;
  }
  GuiDump();
  return true;
}

}  // namespace vux::test
