#pragma once
// The six screen states around the in-world state: intro, main menu, exit
// screen, reset, loading step and the credits after the campaign. Each is a
// template over an environment that reaches the running game; the game uses
// LiveEnv (host/live_env.h), tests a recording fake. The environment gives:
//
//   void CountCall();                      // "GameStates.calls"
//   void SetNextState(int index);
//   void ChangeResolution(int width, int height);
//   void LoadGuiScript(const char* file);  // null: no script
//   const char* GuiScriptFile(const char* layout);
//   void SetGuiModeNone();
//   void OpenDialog(const char* name);
//   void CloseAllDialogs();
//   bool ReturnToMainMenu(); void RequestReturnToMainMenu(); void CancelReturnToMainMenu();
//   void LoadScenarioProgress();
//   float FrameStep();                     // the clock's frame delta
//   bool LeftClick();
//   int Rand();
//   int PlayLoop(const char* sample); void SetChannelVolume(int channel, float volume);
//   void StopAllChannels();
//   void PlayMusic(const char* track); void CloseMusic();
//   int CreditRowCount();
//   Text MakeCreditText(int row, int left, int top, int right, int bottom);
//   void DestroyText(Text text); void DrawTexts(const std::vector<Text>& texts);
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/game.h"

namespace vux::game_states {

struct MainMenuFields {
  bool first_show = true;
};
struct IntroFields {
  std::int32_t stage = 0;  // 0 logo, 1 front screen
  float timer = 0;
};
struct ExitGameFields {
  float timer = 0;
};
struct ResetGameFields {};
struct LoadGameFields {
  float elapsed = 0;
};
template <class Text>
struct GameWonFields {
  float timer = 0;
  std::int32_t page = 0;
  std::vector<Text> texts;
};

inline constexpr int kCreditRowsPerPage = 36;
inline constexpr int kCreditRowsPerColumn = 12;

// Pages of the credits: (n - 1) / 36 + 1, one empty page without rows.
inline int CreditPages(int rows) { return rows <= 0 ? 1 : (rows - 1) / kCreditRowsPerPage + 1; }

}  // namespace vux::game_states

namespace vux::game {

// Timers of the screens step at most 0.1 s per frame, so one long frame does
// not skip a screen.
inline float ClampedStep(float step) { return std::min(step, 0.1f); }

template <class Env>
class SmallState : public GameState {
 public:
  SmallState(Env* env, const char* name, const char* layout) : GameState(name), env_(env), layout_(layout) {}

  void Render() override { env_->CountCall(); }
  void PostRender() override { env_->CountCall(); }
  void Exit() override {
    env_->CountCall();
    active = false;
  }
  const char* GetGuiScript() override {
    env_->CountCall();
    return layout_ == nullptr ? nullptr : env_->GuiScriptFile(layout_);
  }
  void ChangeResolution(int, int) override { env_->CountCall(); }

 protected:
  // The screen set-up every screen's Enter shares.
  void EnterScreen(bool fixed_resolution) {
    active = true;
    if (fixed_resolution) env_->ChangeResolution(800, 600);
    env_->LoadGuiScript(GetGuiScript());
    env_->SetGuiModeNone();
  }
  void StartWaves() { env_->SetChannelVolume(env_->PlayLoop("waves_loop"), 0.8f); }

  Env* env_;
  const char* layout_;
};

template <class Env>
class IntroState : public SmallState<Env>, public game_states::IntroFields {
 public:
  explicit IntroState(Env* env) : SmallState<Env>(env, "Intro", "intro") {}
  void Enter() override {
    this->env_->CountCall();
    this->EnterScreen(false);
    stage = 0;
    timer = 0;
    this->StartWaves();
    this->env_->OpenDialog("HalvornLogo");
  }
  void Update() override {
    Env* env = this->env_;
    env->CountCall();
    timer += ClampedStep(env->FrameStep());
    if (timer > 5.0f) {
      timer = 0;
      if (stage == 0) {
        stage = 1;
        env->OpenDialog("FrontScreen");
      } else {
        env->SetNextState(kMainMenu);
      }
    }
    if (env->LeftClick()) timer = 5.0f;
  }
};

template <class Env>
class MainMenuState : public SmallState<Env>, public game_states::MainMenuFields {
 public:
  explicit MainMenuState(Env* env) : SmallState<Env>(env, "MainMenu", "main_menu") {}
  void Enter() override {
    Env* env = this->env_;
    env->CountCall();
    this->StartWaves();
    this->EnterScreen(true);
    if (first_show || env->ReturnToMainMenu()) {
      env->OpenDialog("MainMenu");
      first_show = false;
      env->CancelReturnToMainMenu();
    } else {
      env->LoadScenarioProgress();
      env->OpenDialog("ScenarioScreen");
    }
  }
  void Update() override { this->env_->CountCall(); }
};

template <class Env>
class ExitGameState : public SmallState<Env>, public game_states::ExitGameFields {
 public:
  explicit ExitGameState(Env* env) : SmallState<Env>(env, "ExitGame", nullptr) {}
  void Enter() override {
    this->env_->CountCall();
    this->EnterScreen(true);
    timer = 0;
    this->env_->OpenDialog("ExitGame");
  }
  void Update() override {
    Env* env = this->env_;
    env->CountCall();
    timer += ClampedStep(env->FrameStep());
    if (timer > 15.0f) env->SetNextState(kIntro);
    if (env->LeftClick()) timer = 15.0f;
  }
};

template <class Env>
class ResetGameState : public SmallState<Env>, public game_states::ResetGameFields {
 public:
  explicit ResetGameState(Env* env) : SmallState<Env>(env, "ResetGame", "reset_menu") {}
  void Enter() override {
    this->env_->CountCall();
    this->EnterScreen(true);
  }
  void Update() override {
    Env* env = this->env_;
    env->CountCall();
    env->OpenDialog((env->Rand() & 1) != 0 ? "LoadingScreen1" : "LoadingScreen2");
    env->SetNextState(kLoad);
  }
};

template <class Env>
class LoadGameState : public SmallState<Env>, public game_states::LoadGameFields {
 public:
  explicit LoadGameState(Env* env) : SmallState<Env>(env, "LoadGame", nullptr) {}
  void Enter() override {
    this->env_->CountCall();
    this->active = true;
    elapsed = 0;
  }
  // Unclamped: the pause only lets the loading dialog reach the screen.
  void Update() override {
    Env* env = this->env_;
    env->CountCall();
    elapsed += env->FrameStep();
    if (elapsed > 0.1f) env->SetNextState(kInWorld);
  }
};

template <class Env>
class GameWonState : public SmallState<Env>, public game_states::GameWonFields<typename Env::Text> {
 public:
  explicit GameWonState(Env* env) : SmallState<Env>(env, "GameWon", "game_won") {}
  ~GameWonState() override {
    if (this->active) this->env_->CloseMusic();
    DropTexts();
  }
  void Enter() override {
    Env* env = this->env_;
    env->CountCall();
    this->timer = 0;
    this->page = 0;
    env->StopAllChannels();
    DropTexts();
    this->EnterScreen(true);
    env->PlayMusic("night6.mp3");
    BuildPage(0);
  }
  void Update() override {
    Env* env = this->env_;
    env->CountCall();
    this->timer += ClampedStep(env->FrameStep());
    const int pages = game_states::CreditPages(env->CreditRowCount());
    const bool last = this->page >= pages - 1;
    if (!((this->timer > 20.0f && !last) || env->LeftClick())) return;
    this->timer = 0;
    this->page += 1;
    if (this->page < pages) {
      BuildPage(this->page);
    } else {
      env->SetNextState(kMainMenu);
      env->RequestReturnToMainMenu();
    }
  }
  void PostRender() override {
    this->env_->CountCall();
    this->env_->DrawTexts(this->texts);
  }
  void Exit() override {
    this->env_->CountCall();
    this->env_->CloseMusic();
    this->active = false;
  }

 private:
  void DropTexts() {
    for (auto& text : this->texts) this->env_->DestroyText(text);
    this->texts.clear();
  }
  void BuildPage(int page) {
    Env* env = this->env_;
    env->CloseAllDialogs();
    char dialog[32];
    std::snprintf(dialog, sizeof dialog, "GameWon%d", page % 9);
    env->OpenDialog(dialog);
    DropTexts();
    const int rows = env->CreditRowCount();
    for (int i = 0; i < game_states::kCreditRowsPerPage; ++i) {
      const long long row = static_cast<long long>(page) * game_states::kCreditRowsPerPage + i;
      if (row >= rows) break;
      const int column = i / game_states::kCreditRowsPerColumn;
      const int line = i % game_states::kCreditRowsPerColumn;
      this->texts.push_back(env->MakeCreditText(static_cast<int>(row), 40 + 248 * column, 160 + 30 * line,
                                                264 + 248 * column, 190 + 30 * line));
    }
  }
};

}  // namespace vux::game
