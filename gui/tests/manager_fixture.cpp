#include "manager_fixture.h"

#include "render/fonts.h"

namespace vux::gui::testing {
namespace {

void ThrowUnhandled(const char* place, const char* value) { throw Unhandled{place, value}; }

}  // namespace

void ManagerTest::SetUp() {
  GuiTest::SetUp();
  // Must precede loading, or an unhandled input would not arrive as an exception.
  fatal::SetReportHandlers({nullptr, ThrowUnhandled});
  BindStandIns();
  gui = std::make_unique<ui::GuiManager>();
}

void ManagerTest::TearDown() {
  gui.reset();
  ui::SetGuiManagerHost({});
  UnbindStandIns();
  fatal::SetReportHandlers({});
  GuiTest::TearDown();
}

void ManagerTest::Load(const std::string& text) {
  try {
    gui->LoadScriptText(text.data(), static_cast<unsigned>(text.size()));
  } catch (const Unhandled& e) {
    ADD_FAILURE() << "unhandled input " << e.place << " (" << e.value << ")";
  } catch (const Fatal& e) {
    ADD_FAILURE() << "fatal error " << e.message;
  }
}

// A fatal error also yields an empty string, so an empty result does not prove that the text
// parsed.
std::string ManagerTest::UnhandledOf(const std::string& text) {
  try {
    gui->LoadScriptText(text.data(), static_cast<unsigned>(text.size()));
  } catch (const Unhandled& e) {
    return e.place;
  } catch (const Fatal&) {
    return "";
  }
  return "";
}

std::string ManagerTest::FatalOf(const std::string& text) {
  try {
    gui->LoadScriptText(text.data(), static_cast<unsigned>(text.size()));
  } catch (const Fatal& e) {
    return e.message;
  } catch (const Unhandled&) {
    return "";
  }
  return "";
}

// Searches the parsed definitions, so a dialog is found whether or not it is open.
ui::GuiDialog* ManagerTest::Dialog(const char* name) const {
  for (ui::GuiWidget* widget : gui->DialogDefinitions()) {
    auto* dialog = static_cast<ui::GuiDialog*>(widget);
    if (dialog->name == name) return dialog;
  }
  return nullptr;
}

}  // namespace vux::gui::testing
