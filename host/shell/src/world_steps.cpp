#include "host/world_steps.h"

#include <string>

#include "host/bootstrap.h"
#include "objects/world_links.h"
#include "world/feedback.h"
#include "world/feedback_vocabulary.h"
#include "world/ferry.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_params.h"
#include "world/world_script.h"

namespace vux::host {

void InstallWorldSteps() {
  object::LinkWorld();
  world::HostLinks links = world::GetHostLinks();
  world::FillWorldScriptLinks(links);
  world::SetHostLinks(links);
  SetInitStep("vux::world::RegisterWorldParamsDriver",
              [](const std::u16string&) { return world::RegisterWorldParamsDriver(); });
  SetInitStep("vux::world::ConfigureWorldQueryDrivers",
              [](const std::u16string&) { return world::ConfigureWorldQueryDrivers(); });
  SetInitStep("vux::feedback::LoadFeedbackVocabulary", feedback::LoadFeedbackVocabulary);
  SetInitStep("vux::ferry::RegisterFerryTestDriver",
              [](const std::u16string&) { return ferry::RegisterFerryTestDriver(); });
  SetInitStep("vux::feedback::RegisterFeedbackTestDriver",
              [](const std::u16string&) { return feedback::RegisterFeedbackTestDriver(); });
}

}  // namespace vux::host
