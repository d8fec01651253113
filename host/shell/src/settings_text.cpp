#include "host/settings_view.h"

namespace vux::launcher::settings_text {
namespace {

const char* const kTexts[6][kTextCount] = {
    {"Settings before you play", "Language", "imported from your copy", "the only one in this copy", "Display",
     "Alt+Enter switches in game", "Option+Return in game too", "Window size", "capped at the screen size",
     "Keep mouse in window", "the edge scrolls the map", "Frame rate cap", "frames per second", "Intro movie",
     "the movie before the menu", "Show this window", "off: start with --settings", "Window", "Fullscreen", "On",
     "Off", "Unlimited", "Enter: play  Esc: quit", "Quit", "Play"},
    {"Reglages avant de jouer", "Langue", "importee de votre copie", "la seule de cette copie", "Affichage",
     "Alt+Entree aussi en jeu", "Option+Retour aussi en jeu", "Taille de la fenetre", "limitee a l'ecran",
     "Souris dans la fenetre", "le bord fait defiler", "Limite d'images", "images par seconde", "Film d'intro",
     "le film avant le menu", "Afficher cette fenetre", "non : lancer --settings", "Fenetre", "Plein ecran", "Oui",
     "Non", "Illimitee", "Entree: jouer Echap: fin", "Quitter", "Jouer"},
    {"Impostazioni prima di giocare", "Lingua", "importata dalla tua copia", "l'unica di questa copia", "Schermo",
     "Alt+Invio anche in gioco", "Opzione+Invio in gioco", "Dimensione finestra", "al massimo lo schermo",
     "Mouse nella finestra", "il bordo scorre la mappa", "Limite fotogrammi", "fotogrammi al secondo",
     "Filmato iniziale", "il filmato prima del menu", "Mostra questa finestra", "no: avvia con --settings",
     "Finestra", "Schermo intero", "Si", "No", "Illimitato", "Invio: gioca  Esc: esci", "Esci", "Gioca"},
    {"Einstellungen vor dem Spiel", "Sprache", "aus Ihrer Kopie importiert", "die einzige dieser Kopie", "Anzeige",
     "Alt+Enter auch im Spiel", "Option+Return im Spiel", "Fenstergroesse", "max. Bildschirmgroesse",
     "Maus im Fenster halten", "der Rand scrollt die Karte", "Bildratenlimit", "Bilder pro Sekunde", "Intro-Film",
     "der Film vor dem Menue", "Dieses Fenster zeigen", "aus: Start mit --settings", "Fenster", "Vollbild", "Ein",
     "Aus", "Unbegrenzt", "Enter: Spiel  Esc: Ende", "Beenden", "Spielen"},
    {"Ajustes antes de jugar", "Idioma", "importado de tu copia", "el unico de esta copia", "Pantalla",
     "Alt+Intro tambien en juego", "Opcion+Retorno en juego", "Tamano de ventana", "limitado a la pantalla",
     "Raton dentro de ventana", "el borde mueve el mapa", "Limite de fotogramas", "fotogramas por segundo",
     "Video de introduccion", "el video antes del menu", "Mostrar esta ventana", "no: inicia con --settings",
     "Ventana", "Pantalla completa", "Si", "No", "Ilimitado", "Intro: jugar  Esc: salir", "Salir", "Jugar"},
    {"Ustawienia przed gra", "Jezyk", "z Twojej kopii gry", "jedyny w tej kopii", "Ekran",
     "Alt+Enter przelacza w grze", "Option+Return tez w grze", "Rozmiar okna", "najwyzej rozmiar ekranu",
     "Mysz zostaje w oknie", "krawedz przesuwa mape", "Limit klatek", "klatki na sekunde", "Film na poczatku",
     "film przed menu", "Pokazuj to okno", "nie: start z --settings", "Okno", "Pelny ekran", "Tak", "Nie",
     "Bez limitu", "Enter: graj  Esc: wyjdz", "Wyjdz", "Graj"},
};

const char* const kNames[6] = {"English", "Francais", "Italiano", "Deutsch", "Espanol", "Polski"};

}  // namespace

const char* const* ForLanguage(unsigned index) { return kTexts[index < 6 ? index : 0]; }

const char* LanguageName(unsigned index) { return kNames[index < 6 ? index : 0]; }

int CountColumns(std::string_view utf8) {
  int units = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation bytes add nothing
    units += (byte >= 0xF0) ? 2 : 1;      // beyond the BMP: a surrogate pair
  }
  return units;
}

bool IsDrawable(std::string_view text) {
  for (char c : text)
    if (c < 32 || c > 126) return false;
  return true;
}

}  // namespace vux::launcher::settings_text
