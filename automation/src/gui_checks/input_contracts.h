#pragma once
// The three self-checks of the input path, run as commands of the presenter
// family: each logs one "autotest: PASS ..." or "autotest: FAILED ..." line
// with one 0/1 field per sub-check.
namespace vux::test::gui {

void RunKeyboardContract();
void RunSdlMouseContract();
void RunInputObjectContract();

// The letterbox the contract expects the input to map through, as the
// presenter draws a game of w x h into a client of cw x ch.
struct ContractLetterbox {
  int left = 0, right = 0, top = 0, bottom = 0, dw = 1, dh = 1;
  int centre_x = 0, centre_y = 0;
};
ContractLetterbox ComputeContractLetterbox(int game_width, int game_height, int client_width, int client_height);

}  // namespace vux::test::gui
