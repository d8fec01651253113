#pragma once
// The harness installation: the demo installation with the catalog keys and
// the placed objects that the harness's fixture commands name, so that each
// of their checks has something to act on. The demo installation itself is
// left as it is (its pack and every digest pinned on it stay the same); the
// harness's additions live only here:
// - a bar "BAR2" that pours beer, a generator "POWERGEN" that produces
//   power, a cafe "CAFE1" with the table "CAFETABLE1", a jet-ski hire
//   "NJJETSKIHIRE" with its "JETSKIVEHICLE", the litter "Littercancrush";
// - the rental commodities and "LIVEVENT";
// - the staff definitions "BAR_M", "LIFEG_M", "REP_M" and "SECURITYGUARD";
// - loungers ("lounger") on the beach and lamps named "STREET_LAMP" in the
//   town of scenario 1;
// - the guests' queue states: a queueing guest (14) called in (30) goes to
//   27, and walks to the queue point a moving queue hands it (31).
#include <string>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// The demo's building list with the harness's definitions added at its end.
std::string HarnessBuildingListText();
// The demo's guest script with the queue states added.
std::string HarnessGuestScriptText();
// Scenario 1's world script with the loungers and street lamps placed.
std::string HarnessWorldScriptText();

// DemoResortInstall with the three files above in place.
FixtureInstall HarnessResortInstall(std::string* media_error = nullptr);

}  // namespace vux::testsupport
