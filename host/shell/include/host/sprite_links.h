#pragma once
// Puts the game's sprite bank behind the objects' sprite interfaces.
namespace vux::object {
class ObjectSprite;
class StaffSprite;
}  // namespace vux::object
namespace vux::ui {
struct SpriteInstance;
}

namespace vux::host {

// Fills the `create_sprite` entries of the guests', staff's, performers' and
// things' services (the other entries are kept): each makes an instance of
// the game context's sprite bank whose sprite has the key (ASCII case
// ignored) and answers null when there is no bank or no such sprite, so the
// object goes without rather than drawing the bank's fallback. Performers'
// instances are observed ones. The instance draws in the world through the
// context's map view and its renderer, on the screen through the context's
// renderer, and draws nothing while those are missing (the animation still
// advances). Destroying the object's sprite releases the instance while its
// bank is still the context's one; the objects go before the bank does.
// Call before the first World is made.
void InstallSpriteLinks();

// The bank instance behind a sprite these links made (the map view culls an
// object by its frame); null for a null sprite or one made elsewhere.
ui::SpriteInstance* BankInstanceOf(const object::ObjectSprite* sprite);
ui::SpriteInstance* BankInstanceOf(const object::StaffSprite* sprite);

}  // namespace vux::host
