// The call counters of the weather functions, and the driver slots the
// harness fills.
#include "weather_internal.h"

namespace vux::weather::counters {

// Defines the named call counters in one place so that the weather sources can share them. A
// runtime function counts itself on entry, as RandomizeRainDrops and DrawRain do. Those in the
// unnamed namespace further down are private to this file.
test::CallCounter create_bolt("weather.create-lightning-bolt");
test::CallCounter update_lighting("weather.update-lighting");
test::CallCounter update_lighting_strike("weather.update-lighting-strike");
test::CallCounter update_schedule("weather.update-schedule");
test::CallCounter insert_entry("weather.insert-entry");
// Covers calls to RandomizeRainDrops only; ScatterRainDrops does the same work without counting.
test::CallCounter randomize_rain("weather.randomize-rain-drops");
test::CallCounter set_red("weather.set-override-red");
test::CallCounter set_green("weather.set-override-green");
test::CallCounter set_blue("weather.set-override-blue");
test::CallCounter get_red("weather.get-override-red");
test::CallCounter get_green("weather.get-override-green");
test::CallCounter get_blue("weather.get-override-blue");
test::CallCounter set_thunder("weather.set-thunder-level");
test::CallCounter set_area("weather.set-lightning-area");
test::CallCounter set_target("weather.set-lightning-target-by-name");
test::CallCounter get_modifiers("weather.get-current-modifiers");
// Counted before DrawRain tests its input, so calls that draw nothing are included.
test::CallCounter draw_rain("weather.draw-rain");
test::CallCounter construct("weather.construct");
test::CallCounter destruct("weather.destruct");

namespace {
// These three have internal linkage, so unlike the counters above they cannot be named from
// another source file.
test::CallCounter g_clear_global("weather.clear-global");
test::CallCounter g_schedule_destruct("weather.schedule-destruct");
test::CallCounter g_light_key_construct("weather.light-key-construct");
// The driver slots; RegisterTestDrivers fills them.
test::CallCounter g_drivers[] = {
    test::CallCounter("weather.update-lighting-driver"), test::CallCounter("weather.randomize-rain-drops-driver"),
    test::CallCounter("weather.set-override-red-driver"), test::CallCounter("weather.set-override-green-driver"),
    test::CallCounter("weather.set-override-blue-driver"), test::CallCounter("weather.get-override-red-driver"),
    test::CallCounter("weather.get-override-green-driver"), test::CallCounter("weather.get-override-blue-driver"),
    test::CallCounter("weather.set-thunder-level-driver"), test::CallCounter("weather.set-lightning-area-driver"),
    test::CallCounter("weather.set-lightning-target-by-name-driver"),
    test::CallCounter("weather.get-current-modifiers-driver")};
}  // namespace

}  // namespace vux::weather::counters
