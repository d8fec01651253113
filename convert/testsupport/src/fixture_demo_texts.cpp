// The demo's text tables: every text its screens, buildings, guests and
// staff show, in English and French. Formats carry the placeholders the
// game fills (%d, %s, %.0f, %02d).
#include <array>
#include <span>
#include <string>
#include <vector>

#include "convert_testsupport/fixture_demo_gui.h"

namespace vux::testsupport {

namespace {

// One text in both languages. DemoTexts writes the key unchanged for the screens, thoughts,
// notices, credits and scenarios. The islands' keys are only numbers that it builds longer keys
// from, and the desires' keys are used both whole and cut down to their last part.
struct Row {
  // The key is plain ASCII and is copied letter for letter into the result, so a change here
  // changes the name under which the text is found. The pointer must not be null, because a
  // std::string is built from it.
  const char* key;
  // UTF-16 text. Where it holds placeholders, they stand in the same order as in the French text:
  // "Day %d  $%.0f" goes with "Jour %d  %.0f $". Formats are filled by position, so a translation
  // that swapped two of them would print the wrong values.
  const char16_t* en;
  // The French text needs the same number and kinds of placeholders as the English one, and a
  // literal percent sign stays doubled: "%d%%" in English is "%d %%" in French. Accented letters
  // stand in the source as they are, so the compiler must read the file in the encoding it was
  // saved in.
  const char16_t* fr;
};

// The screens' own labels.
constexpr Row kScreens[] = {
    {"INTRO_PRESENTS", u"Zandrovia presents", u"Zandrovia présente"},
    {"FRONT_TITLE", u"Demo Island", u"L'île démo"},
    {"FRONT_CLICK", u"Click to continue", u"Cliquez pour continuer"},
    {"MM_TITLE", u"Demo Island Resort", u"Station de l'île démo"},
    {"MM_SUBTITLE", u"A beach resort built by code", u"Une station balnéaire faite par le code"},
    {"MM_CAMPAIGN", u"Campaign", u"Campagne"},
    {"MM_CAMPAIGN_TIP", u"Play the scenarios in order", u"Jouer les scénarios dans l'ordre"},
    {"MM_SANDBOX", u"Sandbox", u"Bac à sable"},
    {"MM_SANDBOX_TIP", u"Build freely on any island", u"Construire librement sur une île"},
    {"MM_LOAD", u"Load game", u"Charger une partie"},
    {"MM_LOAD_TIP", u"Continue a saved game", u"Reprendre une partie enregistrée"},
    {"MM_EXTRAS", u"Extras", u"Bonus"},
    {"MM_EXTRAS_TIP", u"Credits and progress", u"Générique et progression"},
    {"MM_QUIT", u"Quit", u"Quitter"},
    {"MM_QUIT_TIP", u"Leave the game", u"Quitter le jeu"},
    {"MAINMENU_VERSION", u"Version %.1f", u"Version %.1f"},
    {"SS_TITLE", u"Choose an island", u"Choisissez une île"},
    {"SS_CHOOSE", u"Scenarios", u"Scénarios"},
    {"SS_START", u"Start", u"Commencer"},
    {"SS_START_TIP", u"Sail to the chosen island", u"Partir vers l'île choisie"},
    {"MAINSS_SCENARIO_COMPLETE", u"Completed", u"Terminé"},
    {"MAINSS_SCENARIO_ALWAYS", u"Always open", u"Toujours ouvert"},
    {"MAINSS_SCENARIO_NOTCOMPLETED", u"Not completed yet", u"Pas encore terminé"},
    {"EX_TITLE", u"Extras", u"Bonus"},
    {"EX_CREDITS", u"Credits", u"Générique"},
    {"EX_RESET", u"Reset progress", u"Effacer la progression"},
    {"EX_RESET_CONFIRM", u"Lock every scenario but the first again?",
     u"Verrouiller à nouveau tous les scénarios sauf le premier ?"},
    {"LOADING", u"Sailing to the island...", u"En route vers l'île..."},
    {"QUIT_CONFIRM", u"Do you really want to quit?", u"Voulez-vous vraiment quitter ?"},
    {"QUIT_TO_MENU_CONFIRM", u"Leave this island for the main menu?", u"Quitter cette île pour le menu principal ?"},
    {"RESTART_CONFIRM", u"Start this island again from the beginning?", u"Recommencer cette île depuis le début ?"},
    {"CONFIRM_TITLE", u"Please confirm", u"Confirmation"},
    {"BTN_YES", u"Yes", u"Oui"},
    {"BTN_NO", u"No", u"Non"},
    {"BTN_OK", u"OK", u"OK"},
    {"BTN_BACK", u"Back", u"Retour"},
    {"BTN_CLOSE", u"Close", u"Fermer"},
    {"BTN_LOAD", u"Load", u"Charger"},
    {"BTN_SAVE", u"Save", u"Enregistrer"},
    {"BTN_DELETE", u"Delete", u"Supprimer"},
    {"TIP_CLOSE", u"Close this window", u"Fermer cette fenêtre"},
    {"LOAD_TITLE", u"Load a game", u"Charger une partie"},
    {"LOAD_HINT", u"Choose a saved game (none until you save one)",
     u"Choisissez une partie (aucune avant votre première sauvegarde)"},
    {"LOAD_DELETE_CONFIRM", u"Delete this saved game?", u"Supprimer cette partie enregistrée ?"},
    {"SAVE_TITLE", u"Save the game", u"Enregistrer la partie"},
    {"SAVE_HINT", u"Choose a slot", u"Choisissez un emplacement"},
    {"SAVE_OVER_CONFIRM", u"Save over this game?", u"Remplacer cette partie ?"},
    {"SAVE_DELETE_CONFIRM", u"Delete this saved game?", u"Supprimer cette partie enregistrée ?"},
    {"SAVE_DONE", u"The game has been saved.", u"La partie a été enregistrée."},
    {"LOADSAVE_SAVESLOT_EMPTY", u"<new saved game>", u"<nouvelle partie>"},
    {"LOADSAVE_INFO_CONTENTS", u"Day %d  $%.0f", u"Jour %d  %.0f $"},
    {"LOADSAVE_TIME_CONTENTS", u"%02d:%02d %02d/%02d", u"%02d:%02d %02d/%02d"},
    {"LOADSAVE_DAYTIME_CONTENTS", u"Day %d, %02d:%02d", u"Jour %d, %02d:%02d"},
    {"LOADSAVE_CASH_CONTENTS", u"Cash: $%.2f", u"Argent : %.2f $"},
    {"LOADSAVE_INFO_TIME_CONTENTS", u"Saved %02d:%02d on %02d/%02d/%04d", u"Enregistrée à %02d:%02d le %02d/%02d/%04d"},
    {"LOADSAVE_GUESTS_CONTENTS", u"Guests: %d", u"Visiteurs : %d"},
    {"GAMEWON_TITLE", u"Congratulations!", u"Félicitations !"},
    {"GAMEWON_CLICK", u"Every island of the campaign is yours. Click to go on.",
     u"Toutes les îles de la campagne sont à vous. Cliquez pour continuer."},
    // The bar.
    {"BAR_CASH", u"Cash", u"Argent"},
    {"BAR_CASH_TIP", u"The resort's money", u"L'argent de la station"},
    {"BAR_SPEED", u"Game speed", u"Vitesse"},
    {"BAR_SPEED1_TIP", u"Normal speed", u"Vitesse normale"},
    {"BAR_SPEED2_TIP", u"Fast", u"Rapide"},
    {"BAR_SPEED3_TIP", u"Very fast", u"Très rapide"},
    {"CASH_TITLE", u"Cash: $%.0f", u"Argent : %.0f $"},
    {"GUESTS_TITLE", u"Guests: %d", u"Clients : %d"},
    {"DAY_TITLE", u"Day %d", u"Jour %d"},
    {"TIP_BuildList", u"Build (B)", u"Construire (B)"},
    {"TIP_SceneryPanel", u"Scenery and paths", u"Décor et chemins"},
    {"BAR_STAFF", u"Staff", u"Personnel"},
    {"TIP_CleanerBrowser", u"Cleaners: hire and manage", u"Agents d'entretien : embaucher et gérer"},
    {"TIP_CleanerIcon", u"Show the next cleaner (hire: right click, or the tables' Staff tab)", u"Afficher l'agent d'entretien suivant (embaucher : clic droit, ou l'onglet Personnel des tableaux)"},
    {"TIP_BuilderIcon", u"Show the next builder (hire: right click, or the tables' Staff tab)", u"Afficher l'ouvrier suivant (embaucher : clic droit, ou l'onglet Personnel des tableaux)"},
    {"TIP_MechanicIcon", u"Show the next mechanic (hire: right click, or the tables' Staff tab)", u"Afficher le mécanicien suivant (embaucher : clic droit, ou l'onglet Personnel des tableaux)"},
    {"TIP_RepIcon", u"Show the next rep (hire: right click, or the tables' Staff tab)", u"Afficher l'animateur suivant (embaucher : clic droit, ou l'onglet Personnel des tableaux)"},
    {"TIP_LifeguardIcon", u"Show the next lifeguard (hire: right click, or the tables' Staff tab)", u"Afficher le maître-nageur suivant (embaucher : clic droit, ou l'onglet Personnel des tableaux)"},
    {"TIP_SecurityIcon", u"Show the next security guard (hire: right click, or the tables' Staff tab)", u"Afficher le vigile suivant (embaucher : clic droit, ou l'onglet Personnel des tableaux)"},
    {"TIP_GuestBrowser", u"Guest table", u"Tableau des clients"},
    {"TIP_ObjectBrowser", u"Tables: guests, buildings and staff (hire here)",
     u"Tableaux : clients, bâtiments et personnel (embaucher ici)"},
    {"TIP_FerryPanel", u"Ferry timetable", u"Horaires du ferry"},
    {"TIP_MoneyPanel", u"Money today", u"Finances du jour"},
    {"TIP_IslandStatus", u"Island status", u"État de l'île"},
    {"TIP_PowerPanel", u"Power", u"Électricité"},
    {"TIP_ShowGoal", u"Objectives", u"Objectifs"},
    {"TIP_MP3List", u"Music player (M)", u"Lecteur de musique (M)"},
    {"TIP_ShowTickerList800", u"Messages", u"Messages"},
    {"TIP_CameraMode", u"Camera", u"Appareil photo"},
    {"TIP_InGameOptions", u"Options (F2)", u"Options (F2)"},
    {"MAIN_TIPTEXT_RADAR", u"The island map", u"Carte de l'île"},
    {"MAIN_TIPTEXT_PROGRESS", u"Objectives", u"Objectifs"},
    {"PROGRESS_TITLE", u"Objectives", u"Objectifs"},
    {"TICKER_DAY", u"Day", u"Jour"},
    {"TICKER_TITLE", u"Messages", u"Messages"},
    // Build and scenery panels.
    {"BP_TITLE", u"Build", u"Construire"},
    {"BP_TAB_SERVICES", u"Services", u"Services"},
    {"BP_TAB_FOOD", u"Food & drink", u"Boire et manger"},
    {"BP_TAB_LEISURE", u"Leisure", u"Loisirs"},
    {"BP_TAB_BUILD_HOTEL_SMALL", u"Hotels, staff buildings and power", u"Hôtels, personnel et électricité"},
    {"BP_TAB_BUILD_FOOD_SMALL", u"Bars and food stalls", u"Bars et snacks"},
    {"BP_TAB_BUILD_LEISURE_SMALL", u"Shops and leisure", u"Boutiques et loisirs"},
    {"BP_COST", u"Cost", u"Coût"},
    {"BP_HOURS", u"Open", u"Ouvert"},
    {"BP_POWER", u"Power", u"Électricité"},
    {"BP_NEEDS", u"Needs", u"Nécessite"},
    {"BP_PLACE", u"Place it", u"Placer"},
    {"BP_PLACE_TIP", u"Choose where to build", u"Choisir l'emplacement"},
    {"BP_STOP", u"Stop building", u"Arrêter"},
    {"BUILDMENU_APPEAL", u"Popular", u"Apprécié"},
    {"SP_TITLE", u"Scenery", u"Décor"},
    {"SP_TAB_FURNITURE", u"Furniture", u"Mobilier"},
    {"SP_TAB_PATHS", u"Paths", u"Chemins"},
    {"SP_TAB_TREES", u"Trees", u"Arbres"},
    {"SP_TAB_BUILD_FURN_SMALL", u"Benches, bins and lamps", u"Bancs, poubelles et lampadaires"},
    {"SP_TAB_BUILD_PATHS_SMALL", u"Paths and grass", u"Chemins et pelouse"},
    {"SP_TAB_BUILD_TREES_SMALL", u"Trees", u"Arbres"},
    {"SP_COST", u"Cost", u"Coût"},
    {"SP_DOZER", u"Bulldozer", u"Bulldozer"},
    {"SP_DOZER_TIP", u"Remove scenery", u"Enlever du décor"},
    {"SP_MINIMISE", u"Minimise", u"Réduire"},
    // Staff.
    {"STAFFB_TITLE", u"Staff", u"Personnel"},
    {"STAFFB_COL_NAME", u"Name", u"Nom"},
    {"STAFFB_COL_JOB", u"Job", u"Métier"},
    {"STAFFB_COL_WAGE", u"Wage", u"Salaire"},
    {"STAFFB_COL_HAPPY", u"Happy", u"Moral"},
    {"STAFFB_HIRE", u"Hire", u"Embaucher"},
    {"STAFFB_HIRE_TIP", u"Hire one more of this job", u"Embaucher une personne de ce métier"},
    {"STAFFB_DISMISS", u"Dismiss", u"Renvoyer"},
    {"TIP_BuilderBrowser", u"Builders: hire and manage", u"Ouvriers : embaucher et gérer"},
    {"TIP_MechanicBrowser", u"Mechanics: hire and manage", u"Mécaniciens : embaucher et gérer"},
    {"TIP_RepBrowser", u"Reps: hire and manage", u"Animateurs : embaucher et gérer"},
    {"TIP_LifeguardBrowser", u"Lifeguards: hire and manage", u"Maîtres-nageurs : embaucher et gérer"},
    {"TIP_SecurityBrowser", u"Security guards: hire and manage", u"Vigiles : embaucher et gérer"},
    {"STAFFB_HIRED_MAXIMUM", u"%d %s hired, room for %d", u"%d %s, place pour %d"},
    {"STAFFB_STAFF_ALL", u"%d staff", u"%d employés"},
    {"STAFFB_TITLE_CLEANER", u"Cleaner", u"Agent d'entretien"},
    {"STAFFB_TITLE_BUILDER", u"Builder", u"Ouvrier"},
    {"STAFFB_TITLE_MECHANIC", u"Mechanic", u"Mécanicien"},
    {"STAFFB_TITLE_REP", u"Rep", u"Animateur"},
    {"STAFFB_TITLE_LIFEGUARD", u"Lifeguard", u"Maître-nageur"},
    {"STAFFB_TITLE_SECURITY", u"Security guard", u"Vigile"},
    {"STAFFB_FILTER_CLEANERS", u"cleaners", u"agents d'entretien"},
    {"STAFFB_FILTER_BUILDERS", u"builders", u"ouvriers"},
    {"STAFFB_FILTER_MECHANICS", u"mechanics", u"mécaniciens"},
    {"STAFFB_FILTER_REP", u"reps", u"animateurs"},
    {"STAFFB_FILTER_LIFEGUARD", u"lifeguards", u"maîtres-nageurs"},
    {"STAFFB_FILTER_SECURITY", u"security guards", u"vigiles"},
    {"STAFFB_HOUR_SEP", u"-", u"-"},
    {"STAFFB_DISMISS_CONFIRM", u"Dismiss this member of staff? It costs $%d.",
     u"Renvoyer cet employé ? Cela coûte %d $."},
    {"STAFFB_NOHOME_CLEANERS", u"Build a cleaners' shack first.", u"Construisez d'abord une cabane d'entretien."},
    {"STAFFB_NOHOME_BUILDERS", u"Build a builders' yard first.", u"Construisez d'abord un chantier."},
    {"STAFFB_NOHOME_MECHANICS", u"Build a handyman's hut first.", u"Construisez d'abord un atelier."},
    {"STAFFB_NOHOME_REPS", u"Build a reps' office first.", u"Construisez d'abord un bureau d'animation."},
    {"STAFFB_NOHOME_LIFEGUARDS", u"Build a lifeguard tower first.", u"Construisez d'abord un poste de secours."},
    {"STAFFB_NOHOME_SECURITY", u"Build a security post first.", u"Construisez d'abord un poste de sécurité."},
    {"STAFFB_NOSPACE_CLEANERS", u"Every cleaners' shack is full: build another.",
     u"Toutes les cabanes d'entretien sont pleines : construisez-en une autre."},
    {"STAFFB_NOSPACE_BUILDERS", u"Every builders' yard is full: build another.",
     u"Tous les chantiers sont pleins : construisez-en un autre."},
    {"STAFFB_NOSPACE_MECHANICS", u"Every handyman's hut is full: build another.",
     u"Tous les ateliers sont pleins : construisez-en un autre."},
    {"STAFFB_NOSPACE_REPS", u"Every reps' office is full: build another.",
     u"Tous les bureaux d'animation sont pleins : construisez-en un autre."},
    {"STAFFB_NOSPACE_LIFEGUARDS", u"Every lifeguard tower is full: build another.",
     u"Tous les postes de secours sont pleins : construisez-en un autre."},
    {"STAFFB_NOSPACE_SECURITY", u"Every security post is full: build another.",
     u"Tous les postes de sécurité sont pleins : construisez-en un autre."},
    {"STAFF_DAY_TEXT", u"day %d", u"jour %d"},
    {"ST_TITLE_BUILDER", u"Builder", u"Ouvrier"},
    {"ST_TITLE_CLEANER", u"Cleaner", u"Agent d'entretien"},
    {"ST_TITLE_LIFEGUARD", u"Lifeguard", u"Maître-nageur"},
    {"ST_TITLE_MECHANIC", u"Mechanic", u"Mécanicien"},
    {"ST_TITLE_REP", u"Rep", u"Animateur"},
    {"ST_TITLE_SECURITY", u"Security guard", u"Vigile"},
    {"ST_DOING", u"Doing", u"Activité"},
    {"ST_HOME", u"Works at", u"Travaille à"},
    {"ST_HIRED", u"Hired on", u"Embauché le"},
    {"ST_WAGE", u"Wage", u"Salaire"},
    {"ST_WAGE_TIP", u"Pay more for happier staff", u"Mieux payé, plus heureux"},
    {"ST_SHIFT", u"Shift", u"Horaires"},
    {"ST_SEND", u"Send", u"Envoyer"},
    {"ST_GO_HOME", u"Go home", u"Au poste"},
    {"ST_FIRE", u"Dismiss", u"Renvoyer"},
    {"ST_PREV_TIP", u"Previous", u"Précédent"},
    {"ST_NEXT_TIP", u"Next", u"Suivant"},
    // Object browser and guest panel.
    {"OB_TITLE", u"Resort tables", u"Tableaux de la station"},
    {"OB_TAB_GUESTS", u"Guests", u"Clients"},
    {"OB_TAB_BUILDINGS", u"Buildings", u"Bâtiments"},
    {"OB_TAB_GUESTS_TIP", u"Every guest on the island", u"Tous les clients de l'île"},
    {"OB_TAB_BUILDINGS_TIP", u"Every building of the resort", u"Tous les bâtiments de la station"},
    {"OB_TAB_STAFF", u"Staff", u"Personnel"},
    {"OB_HIRE", u"Hire a:", u"Recruter :"},
    // The beers a bar serves, by their brand (the price list names them so).
    {"Sunny Lager", u"Sunny Lager", u"Sunny Lager"},
    {"Mojito", u"Mojito", u"Mojito"},
    {"OB_STAFF_SHOWN", u"Staff:", u"Voir :"},
    {"OB_STAFF_SHOWN_TIP", u"The staff the Staff tab lists", u"Le personnel que liste l'onglet Personnel"},
    {"OB_HIRE_TIP", u"The trade to hire", u"Le métier à embaucher"},
    {"OB_TAB_STAFF_TIP", u"Choose a trade, hire, and see its staff", u"Choisir un métier, embaucher, voir son personnel"},
    {"OB_NUM_GUESTS", u"%d guests", u"%d clients"},
    {"OB_NUM_BUILDINGS", u"%d buildings", u"%d bâtiments"},
    {"OB_COL_NAME", u"Name", u"Nom"},
    {"OB_COL_CASH", u"Cash", u"Argent"},
    {"OB_COL_HAPPY", u"Mood", u"Humeur"},
    {"OB_COL_DOING", u"Doing", u"Activité"},
    {"OB_COL_BUILDING", u"Building", u"Bâtiment"},
    {"OB_COL_GUESTS", u"Inside", u"Dedans"},
    {"OB_COL_VISITS", u"Visits", u"Visites"},
    {"OB_COL_OPEN", u"Open", u"Ouvert"},
    // A building's state in the building table.
    {"OPEN", u"Open", u"Ouvert"},
    {"CLOSED", u"Closed", u"Fermé"},
    {"MENU_TIPTEXT_MOREINFO", u"Show it", u"Afficher"},
    {"MENU_TIPTEXT_THOUGHTINFO", u"Who thought this", u"Qui a pensé cela"},
    {"STAFFB_TIPTEXT_HOURS_DOWN", u"Earlier", u"Plus tôt"},
    {"STAFFB_TIPTEXT_HOURS_UP", u"Later", u"Plus tard"},
    {"STAFFB_TIPTEXT_GOTO_HOME", u"Show the workplace", u"Afficher le lieu de travail"},
    {"GP_TITLE", u"Guest", u"Client"},
    {"GP_TAB_INFO", u"About", u"Fiche"},
    {"GP_TAB_THOUGHTS", u"Thoughts", u"Pensées"},
    {"GP_TAB_NEEDS", u"Needs", u"Envies"},
    {"GP_TAB_INFO_TIP", u"Who the guest is", u"Qui est ce client"},
    {"GP_TAB_THOUGHTS_TIP", u"What the guest thinks", u"Ce que pense le client"},
    {"GP_TAB_NEEDS_TIP", u"What the guest wants", u"Ce que veut le client"},
    {"GP_DOING", u"Doing", u"Activité"},
    {"GP_WANTS", u"Wants", u"Envie"},
    {"GP_CASH", u"Cash", u"Argent"},
    {"GP_ARRIVED", u"Arrived", u"Arrivé le"},
    {"GP_LEAVES", u"Leaves", u"Part le"},
    {"GP_BEST", u"Best today", u"Le meilleur"},
    {"GP_WORST", u"Worst today", u"Le pire"},
    {"GP_NEED_SLEEP", u"Sleep", u"Sommeil"},
    {"GP_NEED_MEALS", u"Hunger", u"Faim"},
    {"GP_NEED_DRINK", u"Thirst", u"Soif"},
    {"GP_NEED_TOILET", u"Toilet", u"Toilettes"},
    {"GP_NEED_SWIM", u"Swimming", u"Baignade"},
    {"GP_NEED_SUN", u"Sunbathing", u"Bronzage"},
    {"GP_NEED_SHOWS", u"Shows", u"Spectacles"},
    {"GP_NEED_LEAVE", u"Going home", u"Rentrer"},
    // Buildings.
    {"BI_TITLE", u"Building", u"Bâtiment"},
    {"BI_SITE_TITLE", u"Building site", u"Chantier"},
    {"BI_SITE_HINT", u"Builders from the yard put it up.", u"Les ouvriers du chantier le construisent."},
    {"BI_BUILT", u"Built", u"Construit"},
    {"BI_DEMOLISH_TITLE", u"Demolition", u"Démolition"},
    {"BI_DEMOLISHED", u"Taken down", u"Démoli"},
    {"BI_TAB_INFO", u"About", u"Fiche"},
    {"BI_TAB_PRICES", u"Prices", u"Prix"},
    {"BI_TAB_THOUGHTS", u"Thoughts", u"Avis"},
    {"BI_TAB_INFO_TIP", u"How it is doing", u"Comment ça marche"},
    {"BI_TAB_PRICES_TIP", u"What it sells", u"Ce qu'il vend"},
    {"BI_TAB_THOUGHTS_TIP", u"What guests think of it", u"Ce qu'en pensent les clients"},
    {"BI_GUESTS", u"Guests inside", u"Clients dedans"},
    {"BI_CAPACITY", u"Capacity", u"Capacité"},
    {"BI_VISITS", u"Visits today", u"Visites du jour"},
    {"BI_SATISFACTION", u"Satisfaction", u"Satisfaction"},
    {"BI_INCOME", u"Income today", u"Recettes du jour"},
    {"BI_PROFIT", u"Profit today", u"Bénéfice du jour"},
    {"BI_REPAIR", u"Repairs", u"Réparations"},
    {"BI_CLEANING", u"Cleaning", u"Nettoyage"},
    {"BI_AGE", u"Age", u"Âge"},
    {"BI_POWER_USE", u"Power", u"Électricité"},
    {"BI_POWER_OUT", u"Power made", u"Production"},
    {"BI_COL_ITEM", u"Item", u"Article"},
    {"BI_COL_PRICE", u"Price", u"Prix"},
    {"BI_COL_PROFIT", u"Profit", u"Marge"},
    {"BI_OPEN", u"Open", u"Ouvrir"},
    {"BI_CLOSE", u"Close", u"Fermer"},
    {"BI_REPAIR_BTN", u"Repair", u"Réparer"},
    {"BI_CLEAN_BTN", u"Clean", u"Nettoyer"},
    {"BI_SELL", u"Demolish", u"Démolir"},
    {"BI_PREV_TIP", u"Previous of this kind", u"Précédent de ce type"},
    {"BI_NEXT_TIP", u"Next of this kind", u"Suivant de ce type"},
    {"BI_CONFIRM_DEMOLISH", u"Demolish this building? You get $%d back.",
     u"Démolir ce bâtiment ? Vous récupérez %d $."},
    {"BI_HOURS_ALLDAY", u"Day and night", u"Jour et nuit"},
    {"BI_HOURS_MORNING", u"Mornings", u"Le matin"},
    {"BI_HOURS_DAY", u"Daytime", u"La journée"},
    {"BI_HOURS_EVENING", u"Evenings", u"Le soir"},
    {"BI_HOURS_NIGHT", u"At night", u"La nuit"},
    {"BI_POWER", u"Power used", u"Consommation"},
    {"BI_POWER_OUTPUT", u"Power made", u"Production"},
    {"BI_BUILD_AGE_NEW", u"New", u"Neuf"},
    {"BI_BUILD_AGE_1", u"1 day", u"1 jour"},
    {"BI_BUILD_AGE_N", u"%d days", u"%d jours"},
    {"BI_LAST_FAULT_NONE", u"Never", u"Jamais"},
    {"BI_LAST_INSPECT_NONE", u"Never", u"Jamais"},
    {"BI_REPAIR_NOT_NEEDED", u"In good order", u"En bon état"},
    {"BI_REPAIR_REQUIRED", u"Needs a repair", u"À réparer"},
    {"BI_REPAIR_REQUESTED", u"Repair asked for", u"Réparation demandée"},
    {"BI_REPAIR_MECHANIC_COMING", u"A mechanic is coming", u"Un mécanicien arrive"},
    {"BI_REPAIR_REPAIRING", u"Being repaired", u"En réparation"},
    {"BI_REPAIR_WAITING", u"Waiting for a mechanic", u"En attente d'un mécanicien"},
    {"BI_REPAIR_NO_MECHANICS", u"No mechanics", u"Aucun mécanicien"},
    {"BI_REPAIR_CANT_REACH", u"Mechanics cannot reach it", u"Inaccessible aux mécaniciens"},
    {"BI_INSPECT_REQUIRED", u"Due for inspection", u"Inspection à faire"},
    {"BI_CLEAN_NOT_NEEDED", u"Clean", u"Propre"},
    {"BI_CLEAN_REQUIRED", u"Needs cleaning", u"À nettoyer"},
    {"BI_CLEAN_ONROUTE", u"A cleaner is coming", u"Un agent arrive"},
    {"BI_CLEAN_CLEANING", u"Being cleaned", u"En nettoyage"},
    {"BI_CLEAN_NO_CLEANERS", u"No cleaners", u"Aucun agent d'entretien"},
    // Options, music, panels.
    {"OPT_TITLE", u"Options", u"Options"},
    {"OPT_TAB_GAME", u"Game", u"Jeu"},
    {"OPT_TAB_VIDEO", u"Display", u"Affichage"},
    {"OPT_TAB_AUDIO", u"Sound", u"Son"},
    {"OPT_TAB_GAME_TIP", u"Game options", u"Options du jeu"},
    {"OPT_TAB_VIDEO_TIP", u"Display options", u"Options d'affichage"},
    {"OPT_TAB_AUDIO_TIP", u"Sound options", u"Options du son"},
    {"OPT_NUDGE", u"Scroll at the screen's edge", u"Défiler au bord de l'écran"},
    {"OPT_NUDGE_TIP", u"Move the map with the mouse at the edge", u"Déplacer la carte avec la souris au bord"},
    {"OPT_KEYLINES", u"Outline the selection", u"Contour de la sélection"},
    {"OPT_KEYLINES_TIP", u"Draw a line around what you pick", u"Entourer ce qui est choisi"},
    {"OPT_SEA", u"Animated sea", u"Mer animée"},
    {"OPT_SEA_TIP", u"Waves on the sea", u"Vagues sur la mer"},
    {"OPT_LIGHTS", u"Night lights", u"Lumières la nuit"},
    {"OPT_LIGHTS_TIP", u"Lamps light up at night", u"Les lampes s'allument la nuit"},
    {"OPT_DEFAULTS", u"Defaults", u"Par défaut"},
    {"OPT_MUSIC", u"Music", u"Musique"},
    {"OPT_MUSIC_TIP", u"Music volume", u"Volume de la musique"},
    {"OPT_EFFECTS", u"Effects", u"Effets"},
    {"OPT_EFFECTS_TIP", u"Sound effects volume", u"Volume des effets"},
    {"OPT_HEARING", u"Hearing distance", u"Distance d'écoute"},
    {"OPT_SAVE", u"Save game", u"Enregistrer"},
    {"OPT_LOAD", u"Load game", u"Charger"},
    {"OPT_RESTART", u"Restart", u"Recommencer"},
    {"OPT_QUIT", u"Main menu", u"Menu principal"},
    {"MP_TITLE", u"Music", u"Musique"},
    {"MP_PLAY", u"Play", u"Jouer"},
    {"MP_MODE_TIME", u"By time", u"Selon l'heure"},
    {"MP_MODE_ALL", u"All", u"Tout"},
    {"MP_REFRESH", u"Refresh", u"Actualiser"},
    {"MP_REFRESH_CONFIRM", u"Look for new tracks in the music folder?",
     u"Chercher de nouveaux morceaux dans le dossier musique ?"},
    {"MP_REFRESHING", u"Looking for tracks...", u"Recherche des morceaux..."},
    {"MP_MP3Previous_TIP", u"Previous track", u"Morceau précédent"},
    {"MP_MP3Play_TIP", u"Play", u"Lecture"},
    {"MP_MP3Pause_TIP", u"Pause", u"Pause"},
    {"MP_MP3Stop_TIP", u"Stop", u"Arrêt"},
    {"MP_MP3Next_TIP", u"Next track", u"Morceau suivant"},
    {"MP_MP3_Sun_TIP", u"Play by day", u"Jouer le jour"},
    {"MP_MP3_Moon_TIP", u"Play at night", u"Jouer la nuit"},
    {"MP_MP3_Repeat_TIP", u"Repeat", u"Répéter"},
    {"MP_MP3_Shuffle_TIP", u"Shuffle", u"Mélanger"},
    {"MP_MP3_MoveUp_TIP", u"Move up", u"Monter"},
    {"MP_MP3_MoveDown_TIP", u"Move down", u"Descendre"},
    {"MP_MP3_Delete_TIP", u"Remove from the list", u"Retirer de la liste"},
    {"MP_VOL_UP_TIP", u"Louder", u"Plus fort"},
    {"MP_VOL_DOWN_TIP", u"Softer", u"Moins fort"},
    {"OBJ_TITLE", u"Objectives", u"Objectifs"},
    {"OBJ_SCENARIO_DESCRIPTION", u"About:", u"Île :"},
    {"OBJ_SCENARIO_OBJECTIVES", u"Goals:", u"Buts :"},
    {"OBJ_SCENARIO_PROGRESS", u"Goal", u"But"},
    {"OBJ_DONE", u"Goals reached", u"Buts atteints"},
    {"SB_TITLE", u"Sandbox", u"Bac à sable"},
    {"SB_TEXT", u"No goals here: build the resort you like.",
     u"Aucun but ici : construisez la station qui vous plaît."},
    {"FP_TITLE_BAR", u"Ferry", u"Ferry"},
    {"FP_SUMMARY_FERRY", u"Ferries bring the guests to the wharf.", u"Les ferries amènent les clients au quai."},
    {"FP_NEXT_FERRY", u"Next ferry", u"Prochain ferry"},
    {"FP_SCHEDULE_FERRY", u"Ferries today", u"Ferries du jour"},
    {"FP_SUMMARY_BUS", u"Coaches bring the guests.", u"Les cars amènent les clients."},
    {"FP_NEXT_BUS", u"Next coach", u"Prochain car"},
    {"FP_SCHEDULE_BUS", u"Coaches today", u"Cars du jour"},
    {"FP_ARRIVE_FORMAT", u"%d:%02d on day %d", u"%d:%02d le jour %d"},
    {"FP_GUEST_FORMAT", u"%d (%d men, %d women)", u"%d (%d hommes, %d femmes)"},
    {"FP_UNHAPPY_FORMAT", u"%d (%d men, %d women), %d%%", u"%d (%d hommes, %d femmes), %d %%"},
    {"FP_ARRIVED_TODAY", u"Arrived today", u"Arrivés aujourd'hui"},
    {"FP_LEFT_TODAY", u"Left today", u"Partis aujourd'hui"},
    {"FP_ARRIVED_ALL", u"Arrived in all", u"Arrivés en tout"},
    {"FP_LEFT_ALL", u"Left in all", u"Partis en tout"},
    {"FP_UNHAPPY", u"Left unhappy", u"Partis mécontents"},
    {"MON_TITLE", u"Money today", u"Finances du jour"},
    {"MON_INCOME", u"Income", u"Recettes"},
    {"MON_ROOMS", u"Rooms", u"Chambres"},
    {"MON_SHOWS", u"Shows", u"Spectacles"},
    {"MON_SHOPS", u"Shops and bars", u"Boutiques et bars"},
    {"MON_FINES", u"Fines", u"Amendes"},
    {"MON_SALES", u"Demolitions", u"Démolitions"},
    {"MON_COSTS", u"Costs", u"Dépenses"},
    {"MON_BUILDING", u"Building", u"Construction"},
    {"MON_SCENERY", u"Scenery", u"Décor"},
    {"MON_WAGES", u"Wages", u"Salaires"},
    {"MON_STOCK", u"Stock", u"Stock"},
    {"MON_PROFIT", u"Profit", u"Bénéfice"},
    {"MON_AVG_PROFIT", u"Average profit", u"Bénéfice moyen"},
    {"IS_TITLE", u"Island status", u"État de l'île"},
    {"IS_RATING", u"Resort rating", u"Note de la station"},
    {"IS_BEAUTY", u"Beauty", u"Beauté"},
    {"IS_SAFETY", u"Safety", u"Sécurité"},
    {"IS_BUILDINGS", u"Buildings", u"Bâtiments"},
    {"IS_STAFF", u"Staff", u"Personnel"},
    {"IS_LITTER_ITEMS", u"%d pieces of litter", u"%d déchets"},
    {"IS_GUEST_COUNT", u"%d guests: %d men, %d women", u"%d clients : %d hommes, %d femmes"},
    {"IS_SCENERY_OBJECTS", u"%d scenery items", u"%d éléments de décor"},
    {"STATUS_TITLE", u"Demo Island", u"Île démo"},
    {"STATUS_AREA", u"Area: a round island, a mile across", u"Surface : une île ronde d'un mille"},
    {"STATUS_TEMP", u"Temperature: warm", u"Température : douce"},
    {"STATUS_WEATHER", u"Weather: sunny, storms now and then", u"Météo : ensoleillé, orages parfois"},
    {"STATUS_HAZARDS", u"Hazards: sharks in the bay", u"Dangers : requins dans la baie"},
    {"PP_TITLE", u"Power", u"Électricité"},
    {"PP_OUTPUT", u"Power made", u"Production"},
    {"PP_DEMAND", u"Power wanted", u"Demande"},
    {"PP_USE", u"Power used", u"Consommation"},
    {"PP_GENERATORS", u"Generators", u"Générateurs"},
    {"PAUSE_TITLE", u"Paused", u"Pause"},
    {"PAUSE_TEXT", u"The island is waiting for you.", u"L'île vous attend."},
    {"PAUSE_RESUME", u"Resume", u"Reprendre"},
    {"WON_TITLE", u"Scenario won!", u"Scénario gagné !"},
    {"WON_TEXT", u"You have reached every goal of this island. The next island is open.",
     u"Vous avez atteint tous les buts de cette île. L'île suivante est ouverte."},
    {"WON_MENU", u"Main menu", u"Menu principal"},
    {"WON_STAY", u"Keep playing", u"Continuer"},
    {"LOST_TITLE", u"Scenario lost", u"Scénario perdu"},
    {"LOST_TEXT", u"The resort has run out of money.", u"La station n'a plus d'argent."},
    {"LOST_MENU", u"Main menu", u"Menu principal"},
    {"LOST_RETRY", u"Try again", u"Réessayer"},
    {"MSG_TITLE", u"Message", u"Message"},
    {"CAM_SHOOT_TIP", u"Take a photo", u"Prendre une photo"},
    {"CAM_ZOOM_IN_TIP", u"Zoom in", u"Zoomer"},
    {"CAM_ZOOM_OUT_TIP", u"Zoom out", u"Dézoomer"},
    {"CAM_DONE", u"Done", u"Terminé"},
    // What guests and staff are doing.
    {"ACTIVITY_ENTERING", u"Arriving", u"Arrive"},
    {"ACTIVITY_LEAVING", u"Leaving", u"S'en va"},
    {"ACTIVITY_STROLLING", u"Strolling", u"Se promène"},
    {"ACTIVITY_SUNBATHING", u"Sunbathing", u"Bronze"},
    {"ACTIVITY_SWIMMING", u"Swimming", u"Nage"},
    {"ACTIVITY_FIGHTING", u"Fighting", u"Se bat"},
    {"ACTIVITY_FLIRTING", u"Flirting", u"Drague"},
    {"ACTIVITY_PEEING", u"Looking for a toilet", u"Cherche les toilettes"},
    {"ACTIVITY_UNKNOWN", u"Busy", u"Occupé"},
    {"BUILDER_RESTING", u"Resting", u"Se repose"},
    {"BUILDER_IDLE", u"Waiting for work", u"Attend du travail"},
    {"BUILDER_HEADING_HOME", u"Going back to the yard", u"Retourne au chantier"},
    {"BUILDER_GOING_TO_BUILD", u"Going to a building site", u"Va sur un chantier"},
    {"BUILDER_GOING_TO_DEMOLISH", u"Going to demolish", u"Va démolir"},
    {"BUILDER_BUILDING", u"Building", u"Construit"},
    {"BUILDER_DEMOLISHING", u"Demolishing", u"Démolit"},
    {"STARTING_WORK", u"Starting work", u"Commence le travail"},
    {"REQUIRES_ATTENTION", u"Needs your attention", u"A besoin de vous"},
    {"BEING_DIRECTED", u"Following your orders", u"Suit vos ordres"},
};

// The demo's buildings: names, descriptions and short names.
struct BuildingText {
  // The key is only the end of the final keys: HOTEL becomes BUILDING_NAME_HOTEL,
  // BUILD_DESC_HOTEL, GUEST_THOUGHT_FULL_HOTEL and so on. Renaming it here renames all the texts
  // of that building at once.
  const char* key;
  // Written without an article, because DemoTexts also puts it into sentences: "The " + "Beach
  // bar" + " is closed.". The same words serve as the name, the short name and the tip text.
  const char16_t* name_en;
  // Begins with a capital, since the French sentences start with the name itself: "Bar de plage
  // est complet.".
  const char16_t* name_fr;
  // A full sentence with its own full stop. Unlike the names it is used once, unchanged, for the
  // description.
  const char16_t* desc_en;
  const char16_t* desc_fr;
};
// Each row yields eight texts in the building loop of DemoTexts: four for names and description,
// three numbered thoughts about a closed building and one about a full one. The last pass there
// adds three numbered copies of the thought about a full building, so a new row brings eleven
// entries without further code.
constexpr BuildingText kBuildings[] = {
    {"HOTEL", u"Seaview Hotel", u"Hôtel Vue-sur-Mer", u"Rooms for the night: guests sleep here and pay for it.",
     u"Des chambres pour la nuit : les clients y dorment et paient."},
    {"BEACHBAR", u"Beach bar", u"Bar de plage", u"Beer and cola by the sand.", u"Bière et cola au bord du sable."},
    {"FASTFOOD", u"Snack bar", u"Snack", u"Burgers and chips for hungry guests.",
     u"Burgers et frites pour les affamés."},
    {"ICESTALL", u"Ice cream stall", u"Glacier", u"Ice cream on hot days.", u"Des glaces les jours de chaleur."},
    {"SOUVSHOP", u"Souvenir shop", u"Boutique de souvenirs", u"Something to take home.",
     u"De quoi rapporter chez soi."},
    {"GENSTORE", u"General store", u"Épicerie", u"Sun lotion and lemonade.", u"Crème solaire et limonade."},
    {"STAGE", u"Stage", u"Scène", u"Evening shows for a ticket.", u"Des spectacles le soir, sur billet."},
    {"LOO", u"Toilets", u"Toilettes", u"Every resort needs them.", u"Indispensables à toute station."},
    {"BEACHHUT", u"Beach hut", u"Cabane de plage", u"Umbrellas to rent on the beach.",
     u"Location de parasols sur la plage."},
    {"POWERGEN", u"Generator", u"Générateur", u"Power for the resort's buildings.", u"L'électricité des bâtiments."},
    {"BUILDERYARD", u"Builders' yard", u"Chantier", u"Home of the builders who put up new buildings.",
     u"Les ouvriers qui construisent y logent."},
    {"CLEANERSHACK", u"Cleaners' shack", u"Cabane d'entretien", u"Cleaners empty the bins from here.",
     u"Les agents vident les poubelles depuis ici."},
    {"HANDYMAN", u"Handyman's hut", u"Atelier", u"Mechanics repair the buildings from here.",
     u"Les mécaniciens réparent les bâtiments depuis ici."},
    {"BAYWATCH", u"Lifeguard tower", u"Poste de secours", u"Lifeguards watch the swimmers.",
     u"Les maîtres-nageurs surveillent les baigneurs."},
    {"REP", u"Reps' office", u"Bureau d'animation", u"Reps cheer the guests up.",
     u"Les animateurs mettent de l'ambiance."},
    {"SECURITY_POST", u"Security post", u"Poste de sécurité", u"Guards keep the peace.",
     u"Les vigiles maintiennent l'ordre."},
    {"WHARF", u"Wharf", u"Quai", u"Where the ferries land the guests.", u"Là où les ferries débarquent les clients."},
    {"ACCOMBLK", u"Apartment block", u"Résidence", u"Cheaper rooms for the night.", u"Des chambres moins chères pour la nuit."},
};

// Scenery needs only a description, so each row yields a single text, under SP_DESC_ and the key.
// A digit at the end of a key, as in FOUNTAIN04, has no effect here: the numbering pass at the end
// of DemoTexts looks only at guests' thoughts.
struct SceneryText {
  const char* key;
  // The name and the explanation share one string, divided by a colon, because no separate name
  // text is written for scenery.
  const char16_t* en;
  const char16_t* fr;
};
constexpr SceneryText kScenery[] = {
    {"BENCH", u"Bench: guests rest on it.", u"Banc : les clients s'y reposent."},
    {"BIN", u"Litter bin: keeps the paths clean.", u"Poubelle : garde les chemins propres."},
    {"STREETLAMP", u"Street lamp: light at night.", u"Lampadaire : de la lumière la nuit."},
    {"LOUNGER", u"Sun lounger: a guest lies in the sun.", u"Transat : un client s'allonge au soleil."},
    {"PALM", u"Palm tree: makes the island prettier.", u"Palmier : embellit l'île."},
    {"PATH", u"Path: guests walk on it.", u"Chemin : les clients y marchent."},
    {"GRASS", u"Grass: green and tidy.", u"Pelouse : verte et soignée."},
    {"FOUNTAIN04", u"Fountain: guests love the splash.", u"Fontaine : les clients adorent ses éclaboussures."},
};

// Commodities as guests speak of them.
struct Commodity {
  // The key ends a whole family of keys, such as ACTIVITY_BEER, COMMODITY_NAME_BEER and
  // GUEST_THOUGHT_NICE_BEER. The ACTIVITY_ prefix is shared with rows of the screens table, so a
  // new key must not repeat an ending used there, such as SWIMMING or LEAVING.
  const char* key;
  // Must not be empty and must begin with a letter from a to z: DemoTexts turns that first letter
  // into a capital by arithmetic, without a test. The lower case is needed because the word stands
  // in the middle of sentences such as "Buying beer".
  const char16_t* en;
  // In lower case and without an article, since it follows a colon or a preposition in the French
  // sentences. The table holds no gender, which is why some of those sentences spell out both
  // endings.
  const char16_t* fr;
};
// Each row gives the two plain texts, ten thoughts without a number and three numbered ones. The
// last pass of DemoTexts then adds three copies of each of the ten, so a single row makes 45
// entries.
constexpr Commodity kCommodities[] = {
    {"ROOM", u"room", u"chambre"},       {"BEER", u"beer", u"bière"},           {"COLA", u"cola", u"cola"},
    {"BURGER", u"burger", u"burger"},    {"CHIPS", u"chips", u"frites"},        {"ICECREAM", u"ice cream", u"glace"},
    {"SOUVENIR", u"souvenir", u"souvenir"}, {"LOTION", u"sun lotion", u"crème solaire"},
    {"LEMONADE", u"lemonade", u"limonade"}, {"SHOWTICKET", u"show", u"spectacle"}, {"TOILET", u"toilet", u"toilette"},
    {"UMBRELLA", u"umbrella", u"parasol"},
};

// The guests' desires by the slot keys the game uses.
constexpr Row kDesires[] = {
    {"GUEST_DESIRE_ACCOMDTN", u"A room", u"Une chambre"},
    {"GUEST_DESIRE_ALCOHOL", u"A drink", u"Un verre"},
    {"GUEST_DESIRE_AMUSEMNT", u"A show", u"Un spectacle"},
    {"GUEST_DESIRE_FIRSTAID", u"First aid", u"Des soins"},
    {"GUEST_DESIRE_PILLS", u"Headache pills", u"Un cachet"},
    {"GUEST_DESIRE_MEALS", u"Food", u"À manger"},
    {"GUEST_DESIRE_PARTYFUN", u"A party", u"Faire la fête"},
    {"GUEST_DESIRE_SHOWER", u"A shower", u"Une douche"},
    {"GUEST_DESIRE_SNACKS", u"A snack", u"Un en-cas"},
    {"GUEST_DESIRE_SOFTDRNK", u"A soft drink", u"Un soda"},
    {"GUEST_DESIRE_SOUVENIR", u"A souvenir", u"Un souvenir"},
    {"GUEST_DESIRE_SPORTFUN", u"Sport", u"Du sport"},
    {"GUEST_DESIRE_SUNBATHE", u"Sunbathing", u"Bronzer"},
    {"GUEST_DESIRE_SWIMFUN", u"A swim", u"Nager"},
    {"GUEST_DESIRE_RELIEF", u"A toilet", u"Des toilettes"},
    {"GUEST_DESIRE_WATERFUN", u"Water sports", u"Sports nautiques"},
    {"GUEST_DESIRE_STROLL", u"A stroll", u"Se promener"},
    {"GUEST_DESIRE_LEAVE", u"Going home", u"Rentrer"},
    {"GUEST_DESIRE_VANDAL", u"Trouble", u"Casser"},
    {"GUEST_DESIRE_FIGHT", u"A fight", u"Se battre"},
    {"GUEST_DESIRE_FLIRT", u"A flirt", u"Draguer"},
    {"GUEST_DESIRE_UMBRELS", u"Shade", u"De l'ombre"},
    {"GUEST_DESIRE_LOTION", u"Sun lotion", u"De la crème"},
    {"GUEST_DESIRE_HARDSEX", u"Romance", u"L'amour"},
    {"GUEST_DESIRE_SLEEP", u"Sleep", u"Dormir"},
    {"GUEST_DESIRE_SCARED", u"Safety", u"Être rassuré"},
};

// Thoughts that name no building.
constexpr Row kThoughts[] = {
    {"GUEST_THOUGHT_BEST_NOTHING", u"Nothing special", u"Rien de spécial"},
    {"GUEST_THOUGHT_WORST_NOTHING", u"Nothing bad", u"Rien de mal"},
    {"GUEST_THOUGHT_BEST_TOPLESS", u"The topless beach", u"La plage naturiste"},
    {"GUEST_THOUGHT_BEST_WETTSHIRT", u"The wet T-shirt show", u"Le concours de T-shirts mouillés"},
    {"GUEST_THOUGHT_WORST_STINKY_TOILET", u"A smelly toilet", u"Des toilettes sales"},
    {"GUEST_THOUGHT_WORST_VOMIT", u"Someone being sick", u"Quelqu'un qui vomit"},
    {"GUEST_THOUGHT_WORST_VANDALISM", u"Vandals", u"Des vandales"},
    {"GUEST_THOUGHT_WORST_FIGHTING", u"A fight", u"Une bagarre"},
    {"GUEST_THOUGHT_WORST_QUEUE_CLOSED", u"A closed shop", u"Une boutique fermée"},
    {"GUEST_THOUGHT_WORST_QUEUE_BROKEN", u"A broken shop", u"Une boutique en panne"},
    {"GUEST_THOUGHT_WORST_EATEN", u"A shark attack", u"Une attaque de requin"},
    {"GUEST_THOUGHT_WORST_SHARK", u"Sharks!", u"Des requins !"},
    {"GUEST_THOUGHT_WORST_DROWNED", u"Someone drowned", u"Une noyade"},
    {"GUEST_THOUGHT_NOT_WELL", u"I don't feel well.", u"Je ne me sens pas bien."},
    {"GUEST_THOUGHT_GO_HOME", u"Time to catch the boat home.", u"Il est temps de prendre le bateau."},
    {"GUEST_THOUGHT_THIS_IS_CRAP", u"This place is no fun. I'm leaving!", u"Cet endroit est nul. Je m'en vais !"},
    {"GUEST_THOUGHT_NO_SPACE", u"There is no room for me.", u"Il n'y a pas de place pour moi."},
    {"GUEST_THOUGHT_NO_PATH_ATALL", u"I can't get anywhere from here.", u"Je ne peux aller nulle part d'ici."},
    {"GUEST_THOUGHT_NO_PATH_ACCOM", u"I can't reach the hotel.", u"Je n'arrive pas à l'hôtel."},
    {"GUEST_THOUGHT_NO_PATH_BEACH", u"I can't reach the beach.", u"Je n'arrive pas à la plage."},
    {"GUEST_THOUGHT_NO_PATH_SEA", u"I can't reach the sea.", u"Je n'arrive pas à la mer."},
    {"GUEST_THOUGHT_MISSED_SWIMFUN", u"I wanted a swim.", u"Je voulais nager."},
    {"GUEST_THOUGHT_TOILET_STENCH", u"That toilet stinks!", u"Ces toilettes puent !"},
    {"GUEST_THOUGHT_VOMIT", u"Yuck!", u"Beurk !"},
    {"GUEST_THOUGHT_VANDALISM", u"Vandals! Where is security?", u"Des vandales ! Où est la sécurité ?"},
    {"GUEST_THOUGHT_FIGHT", u"A fight! How awful.", u"Une bagarre ! Quelle horreur."},
    {"GUEST_THOUGHT_TALKED_TO_REP", u"The rep was so friendly.", u"L'animateur était si sympa."},
    {"GUEST_THOUGHT_RUN_FROM_SHARK", u"Shark! Get out of the water!", u"Requin ! Sortez de l'eau !"},
    {"GUEST_THOUGHT_EATEN", u"A shark took someone!", u"Un requin a emporté quelqu'un !"},
    {"GUEST_THOUGHT_DROWNED", u"Someone drowned!", u"Quelqu'un s'est noyé !"},
    {"GUEST_THOUGHT_MALE_DROWNING", u"Help! He is drowning!", u"Au secours ! Il se noie !"},
    {"GUEST_THOUGHT_FEMALE_DROWNING", u"Help! She is drowning!", u"Au secours ! Elle se noie !"},
    {"GUEST_THOUGHT_HEADACHE_LATER", u"I'll pay for this tomorrow.", u"Je vais le payer demain."},
    {"GUEST_THOUGHT_DETAINED", u"Caught by the guards.", u"Arrêté par les vigiles."},
    {"GUEST_THOUGHT_DETAINED_FOR_NOTHING", u"I did nothing wrong!", u"Je n'ai rien fait !"},
    {"GUEST_THOUGHT_WEATHER_HEAT_WAVE", u"What a scorcher!", u"Quelle chaleur !"},
    {"GUEST_THOUGHT_WEATHER_HEAVYRAIN", u"This rain is awful.", u"Quelle pluie affreuse."},
    {"GUEST_THOUGHT_WEATHER_LIGHTRAIN", u"A little rain.", u"Un peu de pluie."},
    {"GUEST_THOUGHT_WEATHER_OVERCAST", u"Clouds again.", u"Encore des nuages."},
    {"GUEST_THOUGHT_WEATHER_THUNDERSTORM", u"A storm! Take cover!", u"Un orage ! À l'abri !"},
    {"GUEST_THOUGHT_HEAD_ACT_STROLL", u"I'll take a walk.", u"Je vais me promener."},
    {"GUEST_THOUGHT_HEAD_ACT_SUNBATHE", u"Time to sunbathe.", u"C'est l'heure de bronzer."},
    {"GUEST_THOUGHT_HEAD_ACT_SWIMMING", u"Off for a swim.", u"Je vais nager."},
    {"GUEST_THOUGHT_HEAD_ACT_FIGHTING", u"I'll show him!", u"Il va voir !"},
    {"GUEST_THOUGHT_HEAD_ACT_FLIRTING", u"Hello there!", u"Salut toi !"},
    {"GUEST_THOUGHT_HEAD_ACT_PEEING", u"Where is the toilet?", u"Où sont les toilettes ?"},
    {"GUEST_THOUGHT_HEAD_ACT_VANDALISING", u"Let's break something.", u"Cassons quelque chose."},
    {"GUEST_THOUGHT_DEMOLISHED_ASLEEP", u"They knocked my hotel down!", u"Ils ont démoli mon hôtel !"},
    {"GUEST_THOUGHT_GETLOST", u"Get lost!", u"Dégage !"},
    {"GUEST_THOUGHT_DUMPED", u"Dumped!", u"Largué !"},
    {"GUEST_THOUGHT_PULLED_MALE", u"I met a nice man.", u"J'ai rencontré un homme charmant."},
    {"GUEST_THOUGHT_PULLED_FEMALE", u"I met a nice woman.", u"J'ai rencontré une femme charmante."},
    {"GUEST_THOUGHT_SEX_MALE", u"What a night!", u"Quelle nuit !"},
    {"GUEST_THOUGHT_SEX_FEMALE", u"What a night!", u"Quelle nuit !"},
    {"GUEST_THOUGHT_TOPLESS", u"Oh my!", u"Oh là là !"},
    {"GUEST_THOUGHT_WET_T_SHIRT", u"Great show!", u"Super spectacle !"},
};

// Ticker notices.
constexpr Row kNotices[] = {
    {"FEEDBACK_NO_CLEANERS", u"The bins are full: hire a cleaner.",
     u"Les poubelles débordent : embauchez un agent d'entretien."},
    {"FEEDBACK_NO_REPS", u"The guests are bored: hire a rep.", u"Les clients s'ennuient : embauchez un animateur."},
    {"FEEDBACK_NO_MECHANICS", u"Buildings are breaking down: hire a mechanic.",
     u"Des bâtiments tombent en panne : embauchez un mécanicien."},
    {"FEEDBACK_NO_SECURITY", u"There is trouble: hire a security guard.", u"Il y a du grabuge : embauchez un vigile."},
    {"FEEDBACK_NO_LIFEGUARDS", u"Swimmers are at risk: hire a lifeguard.",
     u"Les baigneurs sont en danger : embauchez un maître-nageur."},
};

// The credits' rows (the converted credits name their lines by number).
constexpr Row kCredits[] = {
    {"CREDIT_ENTRY_999", u"Demo Island", u"Île démo"},
    {"CREDIT_ENTRY_0", u"Made by code", u"Fait par le code"},
    {"CREDIT_ENTRY_1", u"Pictures drawn at build time", u"Images dessinées à la construction"},
    {"CREDIT_ENTRY_2", u"Letters from DejaVu Sans", u"Lettres de DejaVu Sans"},
    {"CREDIT_ENTRY_3", u"Music synthesised and encoded with LAME", u"Musique synthétisée, encodée avec LAME"},
    {"CREDIT_ENTRY_4", u"Sounds synthesised", u"Sons synthétisés"},
    {"CREDIT_ENTRY_5", u"Thank you for playing", u"Merci d'avoir joué"},
    {"CREDIT_ENTRY_6", u"", u""},
    {"CREDIT_ENTRY_7", u"", u""},
    {"CREDIT_ENTRY_8", u"", u""},
    {"CREDIT_ENTRY_9", u"", u""},
};

// The islands of the campaign (the sandbox uses them too).
constexpr Row kIslands[] = {
    {"1", u"Demo Island", u"Île démo"},          {"2", u"Stormy Cove", u"Crique des tempêtes"},
    {"3", u"Coral Bay", u"Baie du corail"},      {"4", u"Palm Point", u"Pointe des palmiers"},
    {"5", u"Sunset Reef", u"Récif du couchant"}, {"6", u"Turtle Beach", u"Plage des tortues"},
    {"7", u"Lagoon Isle", u"Île du lagon"},      {"8", u"Driftwood Key", u"Caye du bois flotté"},
    {"9", u"Pelican Shore", u"Rive des pélicans"}, {"10", u"Seashell Sands", u"Sables des coquillages"},
    {"11", u"Lighthouse Cape", u"Cap du phare"}, {"12", u"Paradise Atoll", u"Atoll du paradis"},
};

// The two islands of the demo's own scenarios: title, description, the
// objectives' heading and the objectives.
constexpr Row kScenarios[] = {
    {"DEMO1_TITLE", u"Demo Island", u"Île démo"},
    {"DEMO1_DESC",
     u"A small island with a wharf, two streets and a beach. Build two more buildings and keep the guests coming.",
     u"Une petite île avec un quai, deux rues et une plage. Construisez deux bâtiments de plus et attirez les "
     u"clients."},
    {"DEMO1_OBJECTIVES", u"To win this island:", u"Pour gagner cette île :"},
    {"DEMO1_OBJ0", u"Build a new building", u"Construire un nouveau bâtiment"},
    {"DEMO1_OBJ1", u"Welcome 15 guests at once", u"Accueillir 15 clients à la fois"},
    {"DEMO1_OBJ2", u"Make $200 profit in one day", u"Gagner 200 $ en une journée"},
    {"DEMO2_TITLE", u"Stormy Cove", u"Crique des tempêtes"},
    {"DEMO2_DESC", u"The same island, but the bank wants its money back by this evening.",
     u"La même île, mais la banque veut son argent ce soir."},
    {"DEMO2_OBJECTIVES", u"Before 20:00 on the first day:", u"Avant 20 h le premier jour :"},
    {"DEMO2_OBJ0", u"Hold $8000", u"Avoir 8000 $"},
    {"DEMO2_OBJ1", u"Welcome 30 guests at once", u"Accueillir 30 clients à la fois"},
};

// Takes both languages and stores one, so the tables and the built sentences follow the same path
// and the language test stands in one place. The order is English first, then French; both have
// the same type, so the compiler would not notice if a caller swapped them.
void Add(std::vector<std::pair<std::string, std::u16string>>& out, bool fr, const std::string& key,
         const std::u16string& en, const std::u16string& french) {
  // Appends without looking for an earlier entry with the same key, so the result keeps the order
  // of the calls. Both texts are already built when this runs; the one not chosen is simply
  // dropped, and the chosen one is copied into the list.
  out.emplace_back(key, fr ? french : en);
}

// The guests' names, the same in every language.
constexpr const char16_t* kMen[] = {u"Tom", u"Sam",   u"Hugo",  u"Léo",  u"Max",
                                    u"Ben", u"Oscar", u"Jules", u"Noah", u"Paul"};
// The position fixes the key: the first name becomes NAME_F1 and the tenth NAME_F10. Inserting a
// name in the middle would give every later name another number; adding at the end leaves the
// existing ones alone.
constexpr const char16_t* kWomen[] = {u"Eve", u"Kim",  u"Zoé",   u"Ada", u"Mia",
                                      u"Lou", u"Rose", u"Chloé", u"Ivy", u"Nina"};
// This pool has twelve entries against ten in each of the others. Nothing relies on equal lengths,
// because each pool is counted and numbered by itself.
constexpr const char16_t* kSurnames[] = {u"Hill", u"Wood", u"Shore", u"Martin", u"Bernard", u"Moreau", u"Fisher",
                                         u"Sands", u"Dubois", u"Coral", u"Baker", u"Lefèvre"};

}  // namespace

// Tells how many names there are, while DemoTexts supplies the names themselves. Both work from
// the same arrays, so the counts and the keys stay in step when a name is added: a count of 10 for
// the men matches NAME_M1 to NAME_M10.
DemoNamePools DemoGuestNames() {
  // The order is men, women, surnames. All three are plain integers, so a swap would compile and
  // go unnoticed until a number had no name. The casts are needed because std::size gives an
  // unsigned size, which braces do not narrow to int silently.
  return {static_cast<int>(std::size(kMen)), static_cast<int>(std::size(kWomen)),
          static_cast<int>(std::size(kSurnames))};
}

// Returns the whole text table of one language as a list of keys and texts. It copies the plain
// tables, builds the families for buildings, islands and commodities, adds names, missed desires
// and photo comments, and last of all copies thoughts under numbered keys. That last step works on
// what is already in the list, so new thoughts have to be added before it.
std::vector<std::pair<std::string, std::u16string>> DemoTexts(std::string_view language) {
  // Only the exact code "fr" selects French. Any other value, "FR" and "de" included, gives the
  // English texts, and no error is reported.
  const bool fr = language == "fr";
  std::vector<std::pair<std::string, std::u16string>> out;
  // The list holds a pointer to the array, and the array's length is part of that type. A table of
  // another length can therefore not join this list; the loop below uses spans, which can hold
  // tables of different lengths.
  for (const auto* table : {&kScreens}) {
    for (const Row& r : *table) Add(out, fr, r.key, r.en, r.fr);
  }
  // A span carries its length as a value, so four tables of different sizes fit into one list and
  // share one loop. Spans only point at the tables, which are constants that live as long as the
  // program, so nothing can dangle.
  for (const auto& table : {std::span<const Row>(kDesires), std::span<const Row>(kThoughts),
                            std::span<const Row>(kNotices), std::span<const Row>(kCredits)}) {
    // These rows go in under their own keys. For thoughts such as GUEST_THOUGHT_VOMIT this is the
    // entry without a number; the copies ending in 1, 2 and 3 are made at the very end.
    for (const Row& r : table) Add(out, fr, r.key, r.en, r.fr);
  }
  for (const BuildingText& b : kBuildings) {
    // A std::string copy of the key, because the lines below join it to literals with +, and C++
    // cannot add two plain character pointers.
    const std::string k = b.key;
    Add(out, fr, "BUILDING_NAME_" + k, b.name_en, b.name_fr);
    // The short name repeats the full name, and so does the tip text below. The table has no
    // separate wording for them, so a name has to suit all three uses.
    Add(out, fr, "BUILD_SNAME_" + k, b.name_en, b.name_fr);
    Add(out, fr, "BUILD_DESC_" + k, b.desc_en, b.desc_fr);
    Add(out, fr, "BUILD_TIPTEXT_" + k, b.name_en, b.name_fr);
    // These thoughts get their numbers at once, giving GUEST_THOUGHT_CLOSED_HOTEL1 to
    // GUEST_THOUGHT_CLOSED_HOTEL3. A key that ends in a digit is passed over by the last step, so
    // they are not numbered a second time, and no entry without a number exists for them.
    for (const char* n : {"1", "2", "3"}) {
      // The first piece has to be made a std::u16string, or the + would try to add two pointers
      // and not compile. For BEACHBAR the result is "The Beach bar is closed.".
      Add(out, fr, "GUEST_THOUGHT_CLOSED_" + k + n, std::u16string(u"The ") + b.name_en + u" is closed.",
          std::u16string(b.name_fr) + u" est fermé.");
    }
    // Added once and without a number. It starts with GUEST_THOUGHT_ and ends in a letter for each
    // of the present buildings, so the last step makes its three numbered copies. A building key
    // ending in a digit would miss them.
    Add(out, fr, "GUEST_THOUGHT_FULL_" + k, std::u16string(u"The ") + b.name_en + u" is full.",
        std::u16string(b.name_fr) + u" est complet.");
  }
  // The two scenarios with goals of their own have complete keys in their table, so they are
  // copied as they are. Their prefixes, DEMO1_ and DEMO2_, keep them apart from the SCENARIO1 and
  // SCENARIO2 keys built in the next loop.
  for (const Row& r : kScenarios) Add(out, fr, r.key, r.en, r.fr);
  // Each island gives fourteen texts: four with the MAINSS_ prefix and five each for SCENARIO and
  // SANDBOX. With twelve islands that makes 168 entries from a table that holds nothing but their
  // numbers and titles.
  for (const Row& island : kIslands) {
    // The copy is more than a convenience: the tests below compare n with "1" and "2", and on a
    // plain character pointer == would compare addresses instead of letters.
    const std::string n = island.key;
    const std::u16string en = island.en, french = island.fr;
    // Islands 1 and 2 have descriptions of their own; the other ten share the last one. The whole
    // text is compared, so "10", "11" and "12" do not count as "1".
    const std::u16string desc_en = n == "1"   ? u"The demo resort: win it by building."
                                   : n == "2" ? u"The demo island, starting poor: it can be lost."
                                              : u"A quiet island with a bar and a few palms.";
    // Must test the same numbers in the same order as the English description above, since the two
    // are chosen separately and then passed on as a pair.
    const std::u16string desc_fr = n == "1"   ? u"La station démo : gagnez-la en construisant."
                                   : n == "2" ? u"L'île démo, sans le sou : elle peut être perdue."
                                              : u"Une île tranquille avec un bar et quelques palmiers.";
    // The number stands inside the key, between the word and the ending: island 3 gives
    // MAINSS_SCENARIO3_TITLE with the text "Coral Bay".
    Add(out, fr, "MAINSS_SCENARIO" + n + "_TITLE", en, french);
    Add(out, fr, "MAINSS_SCENARIO" + n + "_DESC", desc_en, desc_fr);
    // The sandbox entry carries a suffix so that it differs from the scenario entry of the same
    // island: "Coral Bay (sandbox)", or "Baie du corail (libre)" in French.
    Add(out, fr, "MAINSS_SANDBOX" + n + "_TITLE", en + u" (sandbox)", french + u" (libre)");
    // Here the sandbox has one fixed description for all islands. The SANDBOX keys written in the
    // loop below have no MAINSS_ prefix and carry the island's own description instead.
    Add(out, fr, "MAINSS_SANDBOX" + n + "_DESC", u"Build freely, with no goals.", u"Construisez librement, sans but.");
    // Writes the same five texts under both words, so for island 3 the keys run from
    // SCENARIO3_TITLE to SCENARIO3_OBJ1 and from SANDBOX3_TITLE to SANDBOX3_OBJ1. A text that
    // should differ between the two kinds can't simply be changed here; it needs a test on `kind`.
    for (const char* kind : {"SCENARIO", "SANDBOX"}) {
      const std::string k = kind + n;
      Add(out, fr, k + "_TITLE", en, french);
      Add(out, fr, k + "_DESC", desc_en, desc_fr);
      Add(out, fr, k + "_OBJECTIVES", u"Goals:", u"Buts :");
      // Objectives are numbered from 0. Every island gets these two general goals, whatever its
      // number; the specific goals are in the DEMO1 and DEMO2 rows.
      Add(out, fr, k + "_OBJ0", u"Keep the guests happy", u"Rendre les clients heureux");
      Add(out, fr, k + "_OBJ1", u"Make a profit", u"Faire des bénéfices");
    }
  }
  // The prefix is turned into a std::string first, because it and the key are both plain pointers
  // and could not be joined with +.
  for (const SceneryText& s : kScenery) Add(out, fr, std::string("SP_DESC_") + s.key, s.en, s.fr);
  // Builds a family of sentences around one word per language. The French versions often put the
  // word after a colon, so no article or ending has to match it: "Achète : bière" works for either
  // gender. A new sentence should keep to this pattern or write both endings.
  for (const Commodity& c : kCommodities) {
    const std::string k = c.key;
    // Copies as std::u16string, so that the literals below can be joined on either side with +.
    // They stay in lower case throughout; the capitalised forms are separate variables.
    const std::u16string en = c.en, french = c.fr;
    // The key shares its prefix with the activities of the screens table, so purchases and other
    // activities form one group: ACTIVITY_BEER reads "Buying beer", next to ACTIVITY_SWIMMING.
    Add(out, fr, "ACTIVITY_" + k, u"Buying " + en, u"Achète : " + french);
    // The name a building's price list gives the commodity.
    std::u16string name_en = en, name_fr = french;
    // Moves the first letter from lower to upper case by its distance from a: for "ice cream", 105
    // - 97 + 65 = 73, which is I. There is no test, so a word starting with a capital or an accent
    // would come out as a wrong character, and an empty one has no first letter to change.
    name_en[0] = static_cast<char16_t>(name_en[0] - u'a' + u'A');
    // The French word is tested first, because the arithmetic holds only for a to z. A word
    // starting with an accented letter would keep it in lower case. Later letters are not touched,
    // so "crème solaire" becomes "Crème solaire".
    if (name_fr[0] >= u'a' && name_fr[0] <= u'z') name_fr[0] = static_cast<char16_t>(name_fr[0] - u'a' + u'A');
    Add(out, fr, "COMMODITY_NAME_" + k, name_en, name_fr);
    // From here on the texts are guests' thoughts. Apart from those about the closed beach, they
    // are written once without a number and get their numbered copies at the end. "Bon(ne)" shows
    // both endings because the table does not say whether a word is masculine or feminine.
    Add(out, fr, "GUEST_THOUGHT_NICE_" + k, u"Nice " + en + u"!", u"Bon(ne) " + french + u" !");
    Add(out, fr, "GUEST_THOUGHT_EXCELLENT_" + k, u"Excellent " + en + u"!", u"Excellent(e) " + french + u" !");
    Add(out, fr, "GUEST_THOUGHT_CHEAP_" + k, u"What a cheap " + en + u"!", u"Pas cher, ce(tte) " + french + u" !");
    // The spelling EXSPENSIVE is part of the key. Whatever looks this text up must use the same
    // letters, so it can't be changed in this place alone.
    Add(out, fr, "GUEST_THOUGHT_EXSPENSIVE_" + k, u"That " + en + u" is too dear.", french + u" : trop cher !");
    // Only the key's middle part names the kind of complaint; the commodity always comes last. For
    // BEER the text is "The queue for a beer is too long.", in French "Trop de queue pour :
    // bière.".
    Add(out, fr, "GUEST_THOUGHT_LONG_" + k, u"The queue for a " + en + u" is too long.",
        u"Trop de queue pour : " + french + u".");
    Add(out, fr, "GUEST_THOUGHT_UNSAFE_" + k, u"I don't feel safe buying a " + en + u".",
        u"Je ne me sens pas en sécurité : " + french + u".");
    // Shares the start GUEST_THOUGHT_HEAD_ with rows of the thoughts table such as
    // GUEST_THOUGHT_HEAD_ACT_STROLL. The ACT_ part keeps the two groups apart, so no commodity key
    // should begin with it.
    Add(out, fr, "GUEST_THOUGHT_HEAD_" + k, u"I want a " + en + u".", u"J'ai envie : " + french + u".");
    Add(out, fr, "GUEST_THOUGHT_BROKEN_" + k, u"No " + en + u": it's broken.", u"Pas de " + french + u" : en panne.");
    // This thought and the next concern someone who was still waiting when the sale ended, by
    // closing or by a breakdown. They name the commodity, while GUEST_THOUGHT_WORST_QUEUE_CLOSED
    // and GUEST_THOUGHT_WORST_QUEUE_BROKEN in the thoughts table are general.
    Add(out, fr, "GUEST_THOUGHT_QUEUE_CLOSED_" + k, u"They closed before my " + en + u".",
        u"Fermé avant mon tour : " + french + u".");
    Add(out, fr, "GUEST_THOUGHT_QUEUE_BROKEN_" + k, u"It broke down before my " + en + u".",
        u"En panne avant mon tour : " + french + u".");
    // Numbered here like the thoughts about closed buildings, so no unnumbered entry exists. The
    // digit at the end is what keeps the last step away from them: BEACH_ is not one of the
    // prefixes it leaves out, BEST_ is.
    for (const char* n : {"1", "2", "3"}) {
      Add(out, fr, "GUEST_THOUGHT_BEACH_CLOSED_" + k + n, u"The beach is closed: no " + en + u".",
          u"La plage est fermée : pas de " + french + u".");
    }
  }
  // Adds straight to the list without Add, because the names are the same in every language and
  // there is no second text to choose from. The span lets one function take pools of different
  // lengths, and `out` is captured by reference so that the entries land in the result.
  const auto names = [&out](const char* prefix, std::span<const char16_t* const> pool) {
    // Positions count from 0 but the keys from 1, so the last number equals the size that
    // DemoGuestNames reports. The twelve surnames become NAME_S1 to NAME_S12.
    for (std::size_t i = 0; i < pool.size(); ++i) out.emplace_back(prefix + std::to_string(i + 1), pool[i]);
  };
  // The letter after NAME_ separates the three pools, so M for men, F for women and S for surnames
  // can each start at 1 without sharing a key.
  names("NAME_M", kMen);
  names("NAME_F", kWomen);
  names("NAME_S", kSurnames);
  // Goes through the desires a second time. They are already in the list under their own keys;
  // this pass reuses their wording in a thought about not finding the thing wanted.
  for (const Row& d : kDesires) {
    // Cuts off the common prefix. sizeof counts the closing zero of the literal, so 14 - 1 = 13
    // letters go and GUEST_DESIRE_SHOWER leaves SHOWER. Every row of the desires table must
    // therefore start with exactly this prefix; a key shorter than 13 letters would make substr
    // throw.
    const std::string slot = std::string(d.key).substr(sizeof("GUEST_DESIRE_") - 1);
    Add(out, fr, "GUEST_THOUGHT_MISSED_" + slot, u"I couldn't find: " + std::u16string(d.en),
        u"Je n'ai pas trouvé : " + std::u16string(d.fr));
  }
  // The photo album's comments under each photo, by number.
  static constexpr const char16_t* kComments[][2] = {
      {u"Wish you were here!", u"Dommage que tu ne sois pas là !"},
      {u"Another day in paradise.", u"Encore une journée au paradis."},
      {u"Sun, sea and sand.", u"Soleil, mer et sable."},
      {u"Our island, our resort.", u"Notre île, notre station."},
      {u"Holiday snaps from Demo Island.", u"Souvenirs de l'île démo."},
  };
  // Thirty-five keys share five comments, so each comment serves seven numbers. These keys count
  // from 0, unlike the guests' names: CAMERA_COMMENT_0 to CAMERA_COMMENT_34.
  for (int i = 0; i < 35; ++i) {
    // The remainder picks the comment, so for i = 7 it is 7 % 5 = 2, "Sun, sea and sand.".
    // Dividing by the array's own size means a comment can be added without changing this line.
    // The two columns are English and French, in the order Add expects.
    const auto& c = kComments[static_cast<std::size_t>(i) % std::size(kComments)];
    Add(out, fr, "CAMERA_COMMENT_" + std::to_string(i), c[0], c[1]);
  }
  // A guest thinks one of three wordings of a thought, chosen at random by
  // the number the game adds to its key: the demo words all three alike.
  // The best and worst of the day are named without a number.
  const std::size_t count = out.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A copy, not a reference: emplace_back below may move the whole list to new memory, and a
    // reference into it would then point at freed storage. The text is copied further down for the
    // same reason.
    const std::string key = out[i].first;
    // Leaves out four groups: keys that are not thoughts, the best and the worst of the day, and
    // keys that already end in a digit. GUEST_THOUGHT_FULL_HOTEL goes on,
    // GUEST_THOUGHT_CLOSED_HOTEL1 does not. The first test also guards back(), which needs a key
    // that is not empty.
    if (!key.starts_with("GUEST_THOUGHT_") || key.starts_with("GUEST_THOUGHT_BEST_") ||
        key.starts_with("GUEST_THOUGHT_WORST_") || (key.back() >= '0' && key.back() <= '9')) {
      continue;
    }
    const std::u16string text = out[i].second;
    // The original entry stays, so one thought ends up four times with the same text:
    // GUEST_THOUGHT_VOMIT and the same key with 1, 2 and 3 added. `n` is a single character and is
    // appended as a digit; with an int here, + would not give the digit's text.
    for (const char n : {'1', '2', '3'}) out.emplace_back(key + n, text);
  }
  // The numbered copies stand at the end of the list, after all the entries they were made from
  // and not beside them.
  return out;
}

}  // namespace vux::testsupport
