/*
 * Supplies the wording of the settings window in six languages and measures that wording for the
 * drawing code. A language index picks a row of strings, and Draw then reads single strings from
 * that row by fixed position. CountColumns gives the width by which Centred places a text, and it
 * has to count the same units that Text draws. The tables are constant, so the functions keep no
 * state and may be called in any order.
 */
#include "host/settings_view.h"

#include <algorithm>

#include "base/codepage.h"
#include "debug_font.h"

namespace vux::launcher::settings_text {
namespace {

// One row a language, in the same order as kNames, so a new language needs a row in both tables
// and a new limit in the two lookups. The place of a string in its row is its identity: Draw takes
// 0 as the subtitle, 22 as the key help, 23 as Quit and 24 as Play, so an insertion in the middle
// shifts them all.
const char* const kTexts[6][kTextCount] = {
    {"Settings before you play", "Language", "imported from your copy", "the only one in this copy", "Display",
     "Alt+Enter switches in game", "Option+Return in game too", "Window size", "capped at the screen size",
     "Keep mouse in window", "the edge scrolls the map", "Frame rate cap", "frames per second", "Intro movie",
     "the movie before the menu", "Show this window", "off: start with --settings", "Window", "Fullscreen", "On",
     "Off", "Unlimited", "Enter: play  Esc: quit", "Quit", "Play"},
    {"Réglages avant de jouer", "Langue", "importée de votre copie", "la seule de cette copie", "Affichage",
     "Alt+Entrée aussi en jeu", "Option+Retour aussi en jeu", "Taille de la fenêtre", "limitée à l'écran",
     "Souris dans la fenêtre", "le bord fait défiler", "Limite d'images", "images par seconde", "Film d'intro",
     "le film avant le menu", "Afficher cette fenêtre", "non : lancer --settings", "Fenêtre", "Plein écran", "Oui",
     "Non", "Illimitée", "Entrée: jouer Échap: fin", "Quitter", "Jouer"},
    {"Impostazioni prima di giocare", "Lingua", "importata dalla tua copia", "l'unica di questa copia", "Schermo",
     "Alt+Invio anche in gioco", "Opzione+Invio in gioco", "Dimensione finestra", "al massimo lo schermo",
     "Mouse nella finestra", "il bordo scorre la mappa", "Limite fotogrammi", "fotogrammi al secondo",
     "Filmato iniziale", "il filmato prima del menu", "Mostra questa finestra", "no: avvia con --settings",
     "Finestra", "Schermo intero", "Sì", "No", "Illimitato", "Invio: gioca  Esc: esci", "Esci", "Gioca"},
    {"Einstellungen vor dem Spiel", "Sprache", "aus Ihrer Kopie importiert", "die einzige dieser Kopie", "Anzeige",
     "Alt+Enter auch im Spiel", "Option+Return im Spiel", "Fenstergröße", "max. Bildschirmgröße",
     "Maus im Fenster halten", "der Rand scrollt die Karte", "Bildratenlimit", "Bilder pro Sekunde", "Intro-Film",
     "der Film vor dem Menü", "Dieses Fenster zeigen", "aus: Start mit --settings", "Fenster", "Vollbild", "Ein",
     "Aus", "Unbegrenzt", "Enter: Spiel  Esc: Ende", "Beenden", "Spielen"},
    {"Ajustes antes de jugar", "Idioma", "importado de tu copia", "el único de esta copia", "Pantalla",
     "Alt+Intro también en juego", "Opción+Retorno en juego", "Tamaño de ventana", "limitado a la pantalla",
     "Ratón dentro de ventana", "el borde mueve el mapa", "Límite de fotogramas", "fotogramas por segundo",
     "Vídeo de introducción", "el vídeo antes del menú", "Mostrar esta ventana", "no: inicia con --settings",
     "Ventana", "Pantalla completa", "Sí", "No", "Ilimitado", "Intro: jugar  Esc: salir", "Salir", "Jugar"},
    {"Ustawienia przed grą", "Język", "z Twojej kopii gry", "jedyny w tej kopii", "Ekran",
     "Alt+Enter przełącza w grze", "Option+Return też w grze", "Rozmiar okna", "najwyżej rozmiar ekranu",
     "Mysz zostaje w oknie", "krawędź przesuwa mapę", "Limit klatek", "klatki na sekundę", "Film na początku",
     "film przed menu", "Pokazuj to okno", "nie: start z --settings", "Okno", "Pełny ekran", "Tak", "Nie",
     "Bez limitu", "Enter: graj  Esc: wyjdź", "Wyjdź", "Graj"},
};

const char* const kNames[6] = {"English", "Français", "Italiano", "Deutsch", "Español", "Polski"};

}  // namespace

// An index of 6 or more falls back to row 0, English, so the result is never null. It points at
// static storage and needs no freeing.
const char* const* ForLanguage(unsigned index) { return kTexts[index < 6 ? index : 0]; }

const char* LanguageName(unsigned index) { return kNames[index < 6 ? index : 0]; }

// Counts UTF-16 units from the lead bytes alone, without converting. "Réglages" has 9 bytes, one
// of them a continuation byte, and gives 8. The input has to be valid UTF-8, since nothing is
// checked here.
int CountColumns(std::string_view utf8) {
  int units = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation bytes add nothing
    units += (byte >= 0xF0) ? 2 : 1;      // beyond the BMP: a surrogate pair
  }
  return units;
}

// Looks at UTF-16 units, so a character beyond the BMP passes only if the font has both surrogate
// halves. Empty text passes.
bool IsDrawable(std::string_view text) {
  const std::u16string units = code_page::Utf8ToUtf16(text);
  return std::all_of(units.begin(), units.end(), [](char16_t c) { return debug_font::Find(c) != nullptr; });
}

}  // namespace vux::launcher::settings_text
