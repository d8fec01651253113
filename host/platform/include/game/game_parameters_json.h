#pragma once
// Reading game parameters from a parsed "vux.game_parameters" document.
#include <string>

#include <nlohmann/json.hpp>

#include "game/game_parameters.h"

namespace vux::game_parameters_construct {

// Fills the emptied store from the document; on failure false, an empty list
// and one of these messages (<key> as written in the document):
//  "not an vux.game_parameters version 1 document"
//  "parameter '<key>' does not fit an integer"
//  "string of parameter '<key>' does not fit the engine's value slot"
//  "parameter '<key>' is not a boolean, integer, float or string"
//  "parameter name '<key>' is not lowercase snake_case"
//  "parameter name '<key>' does not fit the engine's name slot"
// Nothing is stored unless every parameter passed.
bool FromJson(game::GameParameters& store, const nlohmann::json& document, const Env& env, std::string& error);

}  // namespace vux::game_parameters_construct
