// The twenty object layouts of an old save and the layers they share.
#include <array>

#include "old_save_reader.h"

namespace vux::convert::detail {

using T = SaveTag;

namespace {

// The type byte is the index, so the order is fixed: 2 gives "BuildingObject" and 13 gives
// "Shark". Slot 0 is null so that the numbering can start at 1.
constexpr std::array<const char*, 21> kClassLabels = {
    nullptr,        "Scenery",        "BuildingObject",      "GuestObject",       "Vehicle",
    "Furniture",    "ServiceStaffObject", "LifeguardObject", "MechanicObject",    "RepObject",
    "BuilderObject", "CleanerObject", "SecurityGuardObject", "Shark",             "Cabaret",
    "Singer",       "WeightLifter",   "Catwalk",             "WetTShirt",         "SnootyStaffObject",
    "Aerobic"};

}  // namespace

const char* ObjectClassLabel(std::uint8_t type) { return type < kClassLabels.size() ? kClassLabels[type] : nullptr; }

// Reads the ten fields of one sprite under the given prefix, which must bring its own separator,
// as "sprite." does. The same block serves the base layer, attached sprites, building and vehicle
// sprites, chairs and plates, so a change here shifts them all. m_fStartTime has to stay first:
// the loops that read sprites without a count peek for that float to see whether another one
// follows.
bool BodyReader::SpriteState(OldBlock& b, std::string_view prefix) {
  return Fields(b, prefix,
                {{"m_fStartTime", T::kFloat, 1}, {"m_eAnimType", T::kUint, 1}, {"m_iFPS", T::kUint, 1},
                 {"m_iCurrAnim", T::kUint, 1}, {"m_iCurrFrame", T::kUint, 1}, {"m_iCurrDir", T::kUint, 1},
                 {"m_iCurrPal", T::kUint, 1}, {"m_bLit", T::kBool, 1}, {"m_bKeyline", T::kBool, 1},
                 {"m_bTriggeredSound", T::kBool, 1}});
}

// Last part of an object in both chains, since StaticLayer and MovingLayer each end by calling it.
// The sprite block sits between the sprite name and the two closing fields, which is why the list
// is split into two Fields calls. As && stops at the first failure, nothing after a failed part is
// read.
bool BodyReader::BaseLayer(OldBlock& b) {
  return Fields(b, "",
                {{"m_bWaitingForDeath", T::kBool, 1}, {"m_bRequiresAttention", T::kBool, 1}, {"m_Name", T::kString, 0},
                 {"m_dwID", T::kInt, 1}, {"m_bType", T::kByte, 1}, {"m_bOwner", T::kByte, 1},
                 {"m_WorldXYZ.x", T::kFloat, 1}, {"m_WorldXYZ.y", T::kFloat, 1}, {"m_WorldXYZ.z", T::kFloat, 1},
                 {"m_dwState", T::kInt, 1}, {"m_bVisible", T::kBool, 1}, {"m_XDrawOffset", T::kUint, 1},
                 {"m_YDrawOffset", T::kUint, 1}, {"Sprite name", T::kString, 0}}) &&
         SpriteState(b, "sprite.") && Fields(b, "", {{"m_bDebugBreak", T::kBool, 1}, {"m_SelectLevel", T::kUint, 1}});
}

// Closing layer for types 1, 2 and 5. m_bCalledCleaning and m_bCalledRepairing are stored twice,
// so the eight entries have to stay as they are; a look-up by name needs the occurrence, 0 for the
// first and 1 for the second, as OldStaticFieldKey takes it.
bool BodyReader::StaticLayer(OldBlock& b) {
  // Taken before the layer's first field is read, so base_index splits the block: lower indexes
  // belong to the object type, this one and later ones to the shared layers. Set after the Fields
  // call, it would count the layer's fields as the type's own.
  b.base_index = b.fields.size();
  return Fields(b, "",
                {{"m_bGridW", T::kByte, 1}, {"m_bGridH", T::kByte, 1}, {"m_bCleaning", T::kBool, 1},
                 {"m_bRepairing", T::kBool, 1}, {"m_bCalledCleaning", T::kBool, 1}, {"m_bCalledRepairing", T::kBool, 1},
                 {"m_bCalledCleaning", T::kBool, 1}, {"m_bCalledRepairing", T::kBool, 1}}) &&
         BaseLayer(b);
}

// Reads a stored path; MovingLayer calls it only when the "on path" field is not zero. The number
// of steps precedes the x and y pairs, and the start, stop and state fields follow them, so a
// count of 0 leaves just the fixed fields.
bool BodyReader::Route(OldBlock& b) {
  if (!Fields(b, "path.", {{"m_fTimeStamp", T::kFloat, 1}, {"m_iRefCount", T::kUint, 1}})) return false;
  std::uint32_t steps = 0;
  // The 2 matches the x and y fields that each step takes in the loop below; m_ThoughtList passes
  // 3 and the plain id lists pass 1 in the same way. Change it together with the fields of an
  // element.
  if (!Count(b, "path.m_iNumSteps", T::kUint, 2, steps)) return false;
  for (std::uint32_t i = 0; i < steps; ++i) {
    if (!Fields(b, Element("path.", "m_pDirections", i), {{"x", T::kUint, 1}, {"y", T::kUint, 1}})) return false;
  }
  return Fields(b, "path.",
                {{"m_Start.x", T::kUint, 1}, {"m_Start.y", T::kUint, 1}, {"m_Stop.x", T::kUint, 1},
                 {"m_Stop.y", T::kUint, 1}, {"m_ePathType", T::kUint, 1}, {"m_bValid", T::kBool, 1},
                 {"m_bReverse", T::kBool, 1}, {"m_iCurrStep", T::kUint, 1}});
}

// Closing layer for the types that do not end in StaticLayer. An optional route lies between its
// two lists, and the base layer comes last. StaffLayer reads its own fields before calling this,
// so they stay below base_index and count as the object's own.
bool BodyReader::MovingLayer(OldBlock& b) {
  b.base_index = b.fields.size();
  if (!Fields(b, "",
              {{"m_fLastTimeRemaining", T::kFloat, 1}, {"m_bMoving", T::kBool, 1}, {"m_fMass", T::kFloat, 1},
               {"m_vPosition.x", T::kFloat, 1}, {"m_vPosition.y", T::kFloat, 1}, {"m_vVelocity.x", T::kFloat, 1},
               {"m_vVelocity.y", T::kFloat, 1}, {"m_vSteerForce.x", T::kFloat, 1}, {"m_vSteerForce.y", T::kFloat, 1},
               {"m_fMaxForce", T::kFloat, 1}, {"m_fMaxVel", T::kFloat, 1}, {"m_vTarget.x", T::kFloat, 1},
               {"m_vTarget.y", T::kFloat, 1}, {"m_DestXYZ.x", T::kFloat, 1}, {"m_DestXYZ.y", T::kFloat, 1},
               {"m_DestXYZ.z", T::kFloat, 1}, {"m_DestObjectID", T::kInt, 1}, {"m_BuildingLeavingID", T::kInt, 1},
               {"m_eBehaviourState", T::kUint, 1}, {"m_GroupID", T::kInt, 1}, {"m_bFollowObject", T::kBool, 1},
               {"m_dwFollowID", T::kInt, 1}, {"m_iFollowDistance", T::kUint, 1},
               {"m_bReachedFollowDistance", T::kBool, 1}})) {
    return false;
  }
  SaveRecord on_path;
  // The record is kept because its value decides what comes next: with 0 the next field is
  // m_bWalkInBuilding, with any other value the whole route stands in between.
  if (!Field(b, "on path", T::kUint, 1, &on_path)) return false;
  if (on_path.Bits(0) != 0 && !Route(b)) return false;
  return Fields(b, "",
                {{"m_bWalkInBuilding", T::kBool, 1}, {"m_dwBuildingID", T::kInt, 1}, {"m_bBuildingTraversal", T::kBool, 1},
                 {"m_iNumWalkPts", T::kUint, 1}, {"m_iCurrWalkPt", T::kUint, 1}, {"m_bEnteredTheSea", T::kBool, 1},
                 {"m_bInsideBuilding", T::kBool, 1}, {"m_bMoveToEntrance", T::kBool, 1},
                 {"m_bControlDirection", T::kBool, 1}, {"m_bVehiclePath", T::kBool, 1}, {"m_iPosOffset", T::kUint, 1},
                 {"m_iLastDir", T::kUint, 1}, {"m_fAnimTimeDiv2", T::kFloat, 1},
                 {"m_bWaitingForMoveImHere", T::kBool, 1}, {"m_fMessageReceived", T::kFloat, 1},
                 {"m_eTurnType", T::kUint, 1}, {"m_fTargetTolerance", T::kFloat, 1}}) &&
         BaseLayer(b);
}

// Shared by types 6 to 12 and 19, called after their own fields, and runs on into MovingLayer.
// m_Thoughts here is three wide strings with the index in the label, while Guest reads the same
// name as one array of three ints, so the name alone does not tell the kind.
bool BodyReader::StaffLayer(OldBlock& b) {
  return Fields(b, "",
                {{"m_HomeID", T::kInt, 1}, {"m_Wage", T::kInt, 1}, {"m_walkpoint", T::kInt, 1},
                 {"m_happiness", T::kFloat, 1}, {"m_SalaryExpectation", T::kFloat, 1}, {"m_StartTime", T::kInt, 1},
                 {"m_EndTime", T::kInt, 1}, {"m_hoursWorkedInRow", T::kUint, 1}, {"m_OverWorkReduct", T::kUint, 1},
                 {"m_IdleTimePerHour", T::kInt, 1}, {"m_HiredOn", T::kInt, 1}, {"m_DirectStaff", T::kBool, 1},
                 {"m_GotoObject", T::kInt, 1}, {"m_LastAction", T::kInt, 1}, {"m_DirectPos.x", T::kFloat, 1},
                 {"m_DirectPos.y", T::kFloat, 1}, {"m_bFoundDirecting", T::kBool, 1},
                 {"m_NumFeedBackMesslog", T::kInt, 1}, {"m_bCantDoJob", T::kBool, 1}, {"m_WanderPos.x", T::kFloat, 1},
                 {"m_WanderPos.y", T::kFloat, 1}, {"m_WanderPos.z", T::kFloat, 1}, {"m_DebugInfo", T::kInt, 1},
                 {"m_Thoughts[0]", T::kWString, 0}, {"m_Thoughts[1]", T::kWString, 0}, {"m_Thoughts[2]", T::kWString, 0},
                 {"m_bGotTheSack", T::kBool, 1}, {"m_bEndedShift", T::kBool, 1}, {"m_bGonePastShift", T::kBool, 1}}) &&
         MovingLayer(b);
}

// The caller passes the control label because it differs: types 3, 7 and 9 use "attached sprite",
// types 15 and 16 use "m_pAttachedSprite". What follows the control field goes under "attached.",
// the sprite name first and the ten sprite fields after it.
bool BodyReader::AttachedSprite(OldBlock& b, std::string_view control) {
  SaveRecord record;
  if (!source_.ReadField(b, control, T::kUint, 1, &record)) return false;
  // Zero means that no sprite follows. That is a complete read, so the result is true and the
  // caller goes on to its next field.
  if (record.Bits(0) == 0) return true;
  return Field(b, "attached.Sprite name", T::kString, 0) && SpriteState(b, "attached.");
}

// Reads type 2 in this order: fixed fields, sprites, two flags, events, thoughts, queue, loungers,
// static layer. Sprites, events, thoughts and queue vary in length or may be absent, so where a
// later field lies depends on what was read before it. A part moved or left out would put the ones
// behind it out of step.
bool BodyReader::Building(OldBlock& b) {
  if (!Fields(
          b, "",
          {{"m_staff", T::kIntArray, 10}, {"m_numMalestaff", T::kInt, 1}, {"m_numFemalestaff", T::kInt, 1},
           {"m_NonServeStaff", T::kIntArray, 10}, {"m_NumNonServestaff", T::kInt, 1}, {"m_staff_busy", T::kByteArray, 10},
           {"m_burn", T::kBool, 1}, {"m_Entrance", T::kBool, 1}, {"m_queue_point.x", T::kFloat, 1},
           {"m_queue_point.y", T::kFloat, 1}, {"m_queue_point.z", T::kFloat, 1}, {"m_serve_point.x", T::kFloat, 1},
           {"m_serve_point.y", T::kFloat, 1}, {"m_serve_point.z", T::kFloat, 1}, {"m_EntrancePoint.x", T::kFloat, 1},
           {"m_EntrancePoint.y", T::kFloat, 1}, {"m_EntrancePoint.z", T::kFloat, 1}, {"m_queue_direction.x", T::kFloat, 1},
           {"m_queue_direction.y", T::kFloat, 1}, {"m_queue_direction.z", T::kFloat, 1}, {"m_TopWorldPos.x", T::kFloat, 1},
           {"m_TopWorldPos.y", T::kFloat, 1}, {"m_TopWorldPos.z", T::kFloat, 1}, {"m_Placed", T::kFloat, 1},
           {"m_NumLilos", T::kInt, 1}, {"m_NumBoards", T::kInt, 1}, {"m_NumSnorkels", T::kInt, 1},
           {"m_CurCapacity", T::kInt, 1}, {"m_NumVehicles", T::kInt, 1}, {"m_Vehicles", T::kIntArray, 6},
           {"m_bVehicleInUse", T::kByteArray, 6}, {"m_LastMsgTime", T::kFloat, 1}, {"m_fLightsOn", T::kFloat, 1},
           {"m_fLightsOff", T::kFloat, 1}, {"m_bHasBall", T::kBool, 1}, {"m_BallPosition.x", T::kFloat, 1},
           {"m_BallPosition.y", T::kFloat, 1}, {"m_BallPosition.z", T::kFloat, 1}, {"m_OpenStatus", T::kUint, 1},
           {"m_NumGuests", T::kInt, 1}, {"m_SatisfactionPercentage", T::kFloat, 1},
           {"m_Commod_IntensityM", T::kFloatArray, 5}, {"m_Commod_IntensityF", T::kFloatArray, 5},
           {"m_Commod_Price", T::kFloatArray, 5}, {"m_Commod_PriceFactor", T::kFloatArray, 5},
           {"m_Commod_Cost", T::kFloatArray, 5}, {"m_BeerStrength", T::kFloat, 1}, {"m_BeerType", T::kInt, 1},
           {"m_fIncomeToday", T::kFloat, 1}, {"m_fCostToday", T::kFloat, 1}, {"m_fProfitToday", T::kFloat, 1},
           {"m_fAverageProfit", T::kFloat, 1}, {"m_BuildingAge", T::kInt, 1}, {"m_fProfitRecord", T::kFloatArray, 64},
           {"m_fLastFaultDayTime", T::kFloat, 1}, {"m_LastFaultDay", T::kInt, 1}, {"m_NumFaults", T::kInt, 1},
           {"m_UserRepairInterval", T::kInt, 1}, {"m_RepairInterval", T::kInt, 1}, {"m_RepairState", T::kUint, 1},
           {"m_bWasBroken", T::kBool, 1}, {"m_LastRepairCall", T::kInt, 1}, {"m_fLastRepairDayTime", T::kFloat, 1},
           {"m_LastRepairDay", T::kInt, 1}, {"m_NumVisitsToday", T::kInt, 1}, {"m_VisitsSinceCleaned", T::kInt, 1},
           {"m_LastFailTime", T::kInt, 1}, {"m_PowerConsumption", T::kUint, 1}, {"m_NumTimesCleanedToday", T::kInt, 1},
           {"m_bClosedForPower", T::kBool, 1}, {"m_bUserClose", T::kBool, 1}, {"m_bCalledForInspection", T::kBool, 1},
           {"m_bCalledForRepair", T::kBool, 1}, {"m_bBuiltByUser", T::kBool, 1}, {"m_iNumTables", T::kUint, 1},
           {"m_Tables", T::kIntArray, 10}, {"m_bBurnLimbo", T::kBool, 1}, {"m_rScrExtents.left", T::kUint, 1},
           {"m_rScrExtents.top", T::kUint, 1}, {"m_rScrExtents.right", T::kUint, 1},
           {"m_rScrExtents.bottom", T::kUint, 1}, {"m_rScrRect.left", T::kUint, 1}, {"m_rScrRect.top", T::kUint, 1},
           {"m_rScrRect.right", T::kUint, 1}, {"m_rScrRect.bottom", T::kUint, 1}, {"m_fTimeInLimbo", T::kFloat, 1},
           {"m_iShadowOffset", T::kUint, 1}, {"m_iPickOffset", T::kUint, 1}, {"m_iLightMapOffset", T::kUint, 1},
           {"m_bSoundPlaying", T::kBool, 1}, {"m_SoundID", T::kUint, 1}})) {
    return false;
  }
  // No count is stored for the sprites. Each round peeks for the next index's m_fStartTime as a
  // float; the field after the last sprite, bTempUnderConstruction, is a bool, so the peek fails
  // there and the loop ends. With no sprites it ends in the first round. A new field between the
  // two must not be a float, or its tag would look like the start of another sprite.
  for (std::uint64_t i = 0;; ++i) {
    const std::string_view prefix = Element("", "sprites", i);
    if (!Peek(b, labels_.Join(prefix, "m_fStartTime"), {T::kFloat})) break;
    if (!SpriteState(b, prefix)) return false;
  }
  if (!Fields(b, "", {{"bTempUnderConstruction", T::kBool, 1}, {"bTempUnderDemolishion", T::kBool, 1}})) return false;
  if (!BuildingEvents(b)) return false;
  std::uint32_t thoughts = 0;
  // Three fields make up a thought, hence the 3. TextLength is read as a field of its own and is
  // not used here to size pText, whose tag marks it as a wide string.
  if (!Count(b, "m_ThoughtList.size()", T::kUint, 3, thoughts)) return false;
  for (std::uint32_t k = 0; k < thoughts; ++k) {
    if (!Fields(b, Element("", "m_ThoughtList", k),
                {{"ID", T::kInt, 1}, {"TextLength", T::kUint, 1}, {"pText", T::kWString, 0}})) {
      return false;
    }
  }
  if (!BuildingQueue(b)) return false;
  return Fields(b, "",
                {{"m_iNumLoungers", T::kUint, 1}, {"m_dwLoungers", T::kIntArray, 20}, {"m_InfluenceArea", T::kInt, 1},
                 {"m_fBuildingAnimTime", T::kFloat, 1}}) &&
         StaticLayer(b);
}

// Zero in "Events" ends the part at once with true. Otherwise an owner and an active flag are
// followed by three slots, and a slot holds two id lists of its own, one for actors and one for
// guests.
bool BodyReader::BuildingEvents(OldBlock& b) {
  SaveRecord events;
  if (!Field(b, "Events", T::kUint, 1, &events)) return false;
  if (events.Bits(0) == 0) return true;
  if (!Fields(b, "", {{"events.m_OwnerID", T::kInt, 1}, {"events.m_bEventActive", T::kBool, 1}})) return false;
  // The number of slots is fixed, not stored, so three are read even when a slot has no actors or
  // guests. p is a view that is used again after several Join calls, so the text behind it has to
  // last until the end of the round.
  for (std::uint64_t k = 0; k < 3; ++k) {
    const std::string_view p = Element("events.", "Slot", k);
    std::uint32_t actors = 0;
    std::uint32_t guests = 0;
    // ActorSize, not NumActors, gives the number of ids: NumActors 1 with ActorSize 2 reads
    // ActorID[0] and ActorID[1]. The guest list works the same way with NumGuests and GuestSize.
    if (!Fields(b, p, {{"Type", T::kUint, 1}, {"NumActors", T::kUint, 1}}) ||
        !Count(b, labels_.Join(p, "ActorSize"), T::kUint, 1, actors)) {
      return false;
    }
    for (std::uint32_t l = 0; l < actors; ++l) {
      if (!source_.ReadField(b, labels_.Join(p, "ActorID[", l, "]"), T::kInt, 1, nullptr)) return false;
    }
    if (!Fields(b, p, {{"NumGuests", T::kUint, 1}}) || !Count(b, labels_.Join(p, "GuestSize"), T::kUint, 1, guests)) {
      return false;
    }
    for (std::uint32_t g = 0; g < guests; ++g) {
      if (!source_.ReadField(b, labels_.Join(p, "GuestID[", g, "]"), T::kInt, 1, nullptr)) return false;
    }
    if (!Fields(b, p, {{"Start", T::kFloat, 1}, {"Duration", T::kFloat, 1}, {"Price", T::kFloat, 1}})) return false;
  }
  return true;
}

// Begins with a bool that tells whether a queue was stored; false completes the part. A stored
// queue has six fixed fields and then two lists, each behind its own count, so the number of
// commodities need not equal the number of guests.
bool BodyReader::BuildingQueue(OldBlock& b) {
  SaveRecord queue;
  if (!Field(b, "m_QueueValue", T::kBool, 1, &queue)) return false;
  if (queue.Bits(0) == 0) return true;
  if (!Fields(b, "queue.",
              {{"m_dwOwner", T::kInt, 1}, {"m_dwMaxLength", T::kInt, 1}, {"m_ServePoint.x", T::kFloat, 1},
               {"m_ServePoint.y", T::kFloat, 1}, {"m_QueueDirection.x", T::kFloat, 1},
               {"m_QueueDirection.y", T::kFloat, 1}})) {
    return false;
  }
  std::uint32_t guests = 0;
  if (!Count(b, "queue.m_qlQueue.size()", T::kUint, 1, guests)) return false;
  for (std::uint32_t l = 0; l < guests; ++l) {
    if (!source_.ReadField(b, labels_.Join("queue.m_qlQueue[", l, "]"), T::kInt, 1, nullptr)) return false;
  }
  std::uint32_t commodities = 0;
  if (!Count(b, "queue.m_qlCommmod.size()", T::kUint, 1, commodities)) return false;
  for (std::uint32_t m = 0; m < commodities; ++m) {
    if (!source_.ReadField(b, labels_.Join("queue.m_qlCommmod[", m, "]"), T::kInt, 1, nullptr)) return false;
  }
  return true;
}

// Reads type 3. The attached sprite splits the fixed fields in two, since its name and ten fields
// are there only when the control field is not zero. The three walk points are written out with
// their index in the label, nine floats in all, and m_walkpoint after them is an int of its own.
bool BodyReader::Guest(OldBlock& b) {
  if (!Fields(b, "",
              {{"m_Tolerance", T::kFloatArray, 14}, {"m_person", T::kFloatArray, 13}, {"m_desires", T::kFloatArray, 26},
               {"m_opinion", T::kFloatArray, 7}, {"m_rides.last", T::kIntArray, 5}, {"m_rides.start", T::kInt, 1},
               {"m_rides.end", T::kInt, 1}, {"m_invent.slot", T::kIntArray, 5}, {"m_desired_commod", T::kInt, 1},
               {"m_VehicleID", T::kInt, 1}, {"m_activity", T::kBool, 1}, {"m_StopAction", T::kBool, 1},
               {"m_walkpoints[0].x", T::kFloat, 1}, {"m_walkpoints[0].y", T::kFloat, 1},
               {"m_walkpoints[0].z", T::kFloat, 1}, {"m_walkpoints[1].x", T::kFloat, 1},
               {"m_walkpoints[1].y", T::kFloat, 1}, {"m_walkpoints[1].z", T::kFloat, 1},
               {"m_walkpoints[2].x", T::kFloat, 1}, {"m_walkpoints[2].y", T::kFloat, 1},
               {"m_walkpoints[2].z", T::kFloat, 1}, {"m_walkpoint", T::kInt, 1}, {"m_drunk", T::kFloat, 1},
               {"m_oxygen", T::kInt, 1}, {"m_cash", T::kFloat, 1}, {"m_name", T::kWString, 0},
               {"m_happiness", T::kFloat, 1}, {"m_WalkAnimation", T::kString, 0}, {"m_StandAnimation", T::kString, 0},
               {"m_Fidget", T::kBool, 1}, {"m_CurrAnimation", T::kString, 0}, {"m_ReturnAnimation", T::kString, 0},
               {"m_LeaveState", T::kInt, 1}}) ||
      !AttachedSprite(b, "attached sprite")) {
    return false;
  }
  // m_DayArrived stands twice in this list, once after m_NightsToStay and once after
  // m_AmountLoition, and each entry reads an int. OldObjectFieldKey asks for occurrence 0, so by
  // name it gets the first rule that matches.
  return Fields(b, "",
                {{"m_EventID", T::kInt, 1}, {"m_ActionState", T::kInt, 1}, {"m_RepeatAction", T::kInt, 1},
                 {"m_AttachedOffsetX", T::kInt, 1}, {"m_AttachedOffsetY", T::kInt, 1}, {"m_FightPerson", T::kInt, 1},
                 {"m_ActivityPerson", T::kInt, 1}, {"m_bJustLittered", T::kBool, 1}, {"m_fTimeLittered", T::kFloat, 1},
                 {"m_StayingAt", T::kInt, 1}, {"m_WakeTime", T::kFloat, 1}, {"m_BedTime", T::kFloat, 1},
                 {"m_NightsToStay", T::kInt, 1}, {"m_DayArrived", T::kInt, 1}, {"m_fTimeArrived", T::kFloat, 1},
                 {"m_TimeToLeave", T::kFloat, 1}, {"m_LastID", T::kIntArray, 2}, {"m_bLastActivity", T::kByteArray, 2},
                 {"m_ArrayPos", T::kInt, 1}, {"m_fSunBurnLevel", T::kFloat, 1}, {"m_AmountLoition", T::kInt, 1},
                 {"m_DayArrived", T::kInt, 1}, {"m_AppliedLotion", T::kBool, 1}, {"m_BestSpotOpinion", T::kBool, 1},
                 {"m_Best", T::kInt, 1}, {"m_BestType", T::kInt, 1}, {"m_fBestScore", T::kFloat, 1},
                 {"m_WorstSpotOpinion", T::kBool, 1}, {"m_WorstType", T::kInt, 1}, {"m_fWorstScore", T::kFloat, 1},
                 {"m_CurID", T::kInt, 1}, {"m_CurTypeID", T::kInt, 1}, {"m_fCurScore", T::kFloat, 1},
                 {"m_fPriceScore", T::kFloat, 1}, {"m_fQueueScore", T::kFloat, 1}, {"m_fSafetyScore", T::kFloat, 1},
                 {"m_fCleanScore", T::kFloat, 1}, {"m_bMissedPurchase", T::kBool, 1}, {"m_fFoodIll", T::kFloat, 1},
                 {"m_bImIll", T::kBool, 1}, {"m_bLastGood", T::kBool, 1}, {"m_bLastBad", T::kBool, 1},
                 {"m_HasSatDown", T::kBool, 1}, {"m_bLeavingEarly", T::kBool, 1}, {"m_Thoughts", T::kIntArray, 3},
                 {"m_OffenceState", T::kUint, 1}, {"m_fTimeOfOffence", T::kFloat, 1},
                 {"m_fLastUpdateHappened", T::kFloat, 1}}) &&
         MovingLayer(b);
}

// Reads type 4. The guest array has 300 places whatever m_dwCurrCap holds, and it comes before
// that field, so the array's length cannot depend on it.
bool BodyReader::Vehicle(OldBlock& b) {
  if (!Fields(b, "",
              {{"m_Guests", T::kIntArray, 300}, {"m_dwGuestsToWaitFor", T::kInt, 1}, {"m_dwCurrCap", T::kInt, 1},
               {"m_fRideTime", T::kFloat, 1}, {"m_dwOwner", T::kInt, 1}, {"m_DestroyPoint", T::kByte, 1},
               {"m_UnloadPoint", T::kByte, 1}, {"m_iUnloadDir", T::kUint, 1}, {"m_TurnArea.x", T::kUint, 1},
               {"m_TurnArea.y", T::kUint, 1}})) {
    return false;
  }
  // The 64 way points are stored in full, 192 floats. m_iNumWayPts follows them and so cannot
  // limit this loop: a value of 10 there still leaves 64 points to read first.
  for (std::uint64_t k = 0; k < 64; ++k) {
    if (!Fields(b, Element("", "m_WayPoints", k), {{"x", T::kFloat, 1}, {"y", T::kFloat, 1}, {"z", T::kFloat, 1}})) {
      return false;
    }
  }
  if (!Fields(b, "",
              {{"m_iNumWayPts", T::kUint, 1}, {"m_iCurrentWayPoint", T::kUint, 1}, {"m_CurrentRoamPoint.x", T::kFloat, 1},
               {"m_CurrentRoamPoint.y", T::kFloat, 1}, {"m_CurrentRoamPoint.z", T::kFloat, 1},
               {"m_CurrentFishPoint.x", T::kFloat, 1}, {"m_CurrentFishPoint.y", T::kFloat, 1},
               {"m_CurrentFishPoint.z", T::kFloat, 1}, {"m_bMoveToTurnPoint", T::kBool, 1}, {"m_bFishing", T::kBool, 1},
               {"m_bTurnAnim", T::kBool, 1}, {"m_bTurnCW", T::kBool, 1}, {"m_iNumTurns", T::kUint, 1},
               {"m_fTurnAnimStartTime", T::kFloat, 1}, {"m_fTurnAnimLength", T::kFloat, 1},
               {"m_iStartCircuitPoint", T::kUint, 1}, {"m_iStopCircuitPoint", T::kUint, 1},
               {"m_iCurrCircuitPoint", T::kUint, 1}})) {
    return false;
  }
  // As in Building, a peek decides whether a further sprite follows, here with a limit of five.
  // m_eVehicleType behind them is a uint, not a float, so a vehicle with two sprites leaves the
  // loop at index 2.
  for (std::uint64_t i = 0; i < 5; ++i) {
    const std::string_view prefix = Element("", "sprites", i);
    if (!Peek(b, labels_.Join(prefix, "m_fStartTime"), {T::kFloat})) break;
    if (!SpriteState(b, prefix)) return false;
  }
  return Fields(b, "",
                {{"m_eVehicleType", T::kUint, 1}, {"m_bWaitForGuestToBoard", T::kBool, 1},
                 {"m_bPlayingDoorAnim", T::kBool, 1}, {"m_FerryEntryPoint.x", T::kFloat, 1},
                 {"m_FerryEntryPoint.y", T::kFloat, 1}, {"m_FerryEntryPoint.z", T::kFloat, 1},
                 {"m_FerryExitPoint.x", T::kFloat, 1}, {"m_FerryExitPoint.y", T::kFloat, 1},
                 {"m_FerryExitPoint.z", T::kFloat, 1}, {"m_FerryEntryOffset.x", T::kFloat, 1},
                 {"m_FerryEntryOffset.y", T::kFloat, 1}, {"m_FerryExitOffset.x", T::kFloat, 1},
                 {"m_FerryExitOffset.y", T::kFloat, 1}, {"m_iFerryEntryDir", T::kUint, 1},
                 {"m_iFerryExitDir", T::kUint, 1}, {"m_bGotGrid", T::kBool, 1}, {"m_CurrGridXY.x", T::kUint, 1},
                 {"m_CurrGridXY.y", T::kUint, 1}}) &&
         MovingLayer(b);
}

// Reads type 5: chairs, fixed fields, plates, static layer. Neither chairs nor plates have a
// stored count, so both loops go by peeking and keep their counters outside the loop for the
// comparison at the end.
bool BodyReader::Furniture(OldBlock& b) {
  std::uint64_t chairs = 0;
  for (;; ++chairs) {
    const std::string_view p = Element("", "Chair", chairs);
    // Five tags are given because the fields behind the last chair start alike. A chair is bool,
    // int, uint, uint, bool; m_bDrawWaiter, m_WaiterServing, m_WaiterPos and m_WaiterID are bool,
    // int, uint, int. They part at the fourth tag, so going by tags alone, a pattern of three
    // would take the waiter fields for another chair.
    if (!Peek(b, labels_.Join(p, "ChairSeated"), {T::kBool, T::kInt, T::kUint, T::kUint, T::kBool})) break;
    if (!Fields(b, p,
                {{"ChairSeated", T::kBool, 1}, {"ChairOccupier", T::kInt, 1}, {"ChairDir", T::kUint, 1},
                 {"iPosition", T::kUint, 1}, {"bWaitingForWaiter", T::kBool, 1}})) {
      return false;
    }
    // A chair's sprite is optional. When the next field is not that float, the chair ends here and
    // the loop goes on to the next index; a bool comes next in either case, from another chair or
    // from m_bDrawWaiter.
    if (Peek(b, labels_.Join(p, "sprite.m_fStartTime"), {T::kFloat}) && !SpriteState(b, labels_.Join(p, "sprite."))) {
      return false;
    }
  }
  if (!Fields(b, "",
              {{"m_bDrawWaiter", T::kBool, 1}, {"m_WaiterServing", T::kInt, 1}, {"m_WaiterPos", T::kUint, 1},
               {"m_WaiterID", T::kInt, 1}, {"m_bWaiterReady", T::kBool, 1}, {"m_iRotation", T::kUint, 1},
               {"m_dwOwner", T::kInt, 1}, {"m_bServeTable", T::kBool, 1}, {"m_GuestsRemoved", T::kUint, 1},
               {"m_GuestsAdded", T::kUint, 1}})) {
    return false;
  }
  std::uint64_t plates = 0;
  // In a plate the sprite comes first, before m_bDrawPlate, so its start time shows whether a
  // plate follows. After the last plate comes m_bGridW, a byte, which ends the loop.
  for (;; ++plates) {
    const std::string_view p = Element("", "Plate", plates);
    if (!Peek(b, labels_.Join(p, "sprite.m_fStartTime"), {T::kFloat})) break;
    if (!SpriteState(b, labels_.Join(p, "sprite.")) || !Fields(b, p, {{"m_bDrawPlate", T::kBool, 1}})) return false;
  }
  // Plates are either absent or one for each chair: with 4 chairs, 0 or 4 plates pass and 3 are an
  // error. The test has to wait until both loops are done.
  if (plates != 0 && plates != chairs) {
    return source().Fail(source().Position(), b, "Plate", "plate count differs from the chair count");
  }
  return StaticLayer(b);
}

// Reads types 14 to 18 and 20, which differ in a few fields only. Type 15, for example, has the
// three opening fields, m_bFinish, the action point, an attached sprite and the moving layer; type
// 17 has m_bFinished instead, the action point and no attached sprite.
bool BodyReader::Performer(OldBlock& b, std::uint8_t type) {
  if (!Fields(b, "", {{"m_dwActionState", T::kInt, 1}, {"m_iType", T::kUint, 1}, {"m_OwnerID", T::kInt, 1}})) return false;
  const bool finish = type == 14 || type == 15 || type == 20;
  if (!Fields(b, "", {{finish ? "m_bFinish" : "m_bFinished", T::kBool, 1}})) return false;
  if (type == 18 && !Field(b, "m_Contestent", T::kInt)) return false;
  if (type != 14 &&
      !Fields(b, "", {{"m_ActionPoint.x", T::kFloat, 1}, {"m_ActionPoint.y", T::kFloat, 1}, {"m_ActionPoint.z", T::kFloat, 1}})) {
    return false;
  }
  if ((type == 15 || type == 16) && !AttachedSprite(b, "m_pAttachedSprite")) return false;
  return MovingLayer(b);
}

// Picks the layout by type, with the numbers that ObjectClassLabel uses as well. In each branch
// the object's own fields come first and a shared layer last: StaticLayer for 1, 2 and 5,
// StaffLayer for 6 to 12 and 19, and MovingLayer directly for the others. These run on into
// BaseLayer, so a finished layout has read the base fields once and set base_index once.
bool BodyReader::ObjectLayout(OldBlock& b, std::uint8_t type) {
  switch (type) {
    case 1:
      return Fields(b, "",
                    {{"m_AttachedGuest", T::kIntArray, 2}, {"m_NumItems", T::kInt, 1}, {"m_NumAttachedGuests", T::kInt, 1},
                     {"m_MaxNumAttachedGuests", T::kInt, 1}, {"m_FreeSeat", T::kInt, 1}, {"m_bVandalised", T::kBool, 1},
                     {"m_RepairState", T::kUint, 1}, {"m_bFlashLight", T::kBool, 1}, {"m_PreVandlismAnim", T::kUint, 1},
                     {"m_ReburnRect.left", T::kUint, 1}, {"m_ReburnRect.top", T::kUint, 1},
                     {"m_ReburnRect.right", T::kUint, 1}, {"m_ReburnRect.bottom", T::kUint, 1},
                     {"m_ScrXYRect.left", T::kUint, 1}, {"m_ScrXYRect.top", T::kUint, 1},
                     {"m_ScrXYRect.right", T::kUint, 1}, {"m_ScrXYRect.bottom", T::kUint, 1},
                     {"m_fLightsOn", T::kFloat, 1}, {"m_fLightsOff", T::kFloat, 1}, {"m_bSoundPlaying", T::kBool, 1},
                     {"m_OwnerBuildID", T::kInt, 1}, {"m_bCanSelect", T::kBool, 1}}) &&
             StaticLayer(b);
    case 2:
      return Building(b);
    case 3:
      return Guest(b);
    case 4:
      return Vehicle(b);
    case 5:
      return Furniture(b);
    case 6:
    case 19:
      // Types 6 and 19 add just this one field to the staff layer and share the branch, so the
      // fields read do not tell them apart; the type number does.
      return Field(b, "m_dwActionState", T::kInt) && StaffLayer(b);
    case 7:
      // The control field for the attached sprite stands between m_ActionState and
      // m_AttachedOffsetX, so the list is cut there. The offsets are read even when no sprite is
      // attached.
      return Fields(b, "",
                    {{"m_saving", T::kBool, 1}, {"m_RescueThenDeath", T::kBool, 1}, {"m_saving_id", T::kInt, 1},
                     {"m_BeachArea", T::kInt, 1}, {"m_ExitPoint.x", T::kFloat, 1}, {"m_ExitPoint.y", T::kFloat, 1},
                     {"m_ExitPoint.z", T::kFloat, 1}, {"m_ReturnAnimation", T::kString, 0},
                     {"m_CurrAnimation", T::kString, 0}, {"m_LeaveState", T::kInt, 1}, {"m_StopAction", T::kBool, 1},
                     {"m_ActionState", T::kInt, 1}}) &&
             AttachedSprite(b, "attached sprite") &&
             Fields(b, "",
                    {{"m_AttachedOffsetX", T::kInt, 1}, {"m_AttachedOffsetY", T::kInt, 1}, {"m_FeedbackStatus", T::kInt, 1},
                     {"m_RequiredFeedback", T::kInt, 1}, {"m_CurrentFeedback", T::kInt, 1}, {"m_NumSaves", T::kInt, 1},
                     {"m_NumDrowned", T::kInt, 1}, {"m_GuestDrowned", T::kBool, 1}, {"m_timesCalledOut", T::kInt, 1},
                     {"m_dwTimesPathBlocked", T::kInt, 1}, {"m_InfluenceArea", T::kInt, 1}, {"m_bInMyArea", T::kBool, 1},
                     {"m_bInSea", T::kBool, 1}, {"m_bEnteringSea", T::kBool, 1}, {"m_AtHotel", T::kBool, 1},
                     {"m_DrawGuest", T::kBool, 1}}) &&
             StaffLayer(b);
    case 8:
      return Fields(b, "",
                    {{"m_sMechanicCount", T::kInt, 1}, {"vandalism", T::kBool, 1}, {"breakdown", T::kBool, 1},
                     {"watering", T::kBool, 1}, {"m_bFoundRepair", T::kBool, 1}, {"m_bFoundBetterJob", T::kBool, 1},
                     {"m_fLastTaskTime", T::kFloat, 1}, {"m_FeedbackStatus", T::kInt, 1}, {"m_RequiredFeedback", T::kInt, 1},
                     {"m_CurrentFeedback", T::kInt, 1}, {"m_dwRepairType", T::kInt, 1}, {"m_WateringPos.x", T::kFloat, 1},
                     {"m_WateringPos.y", T::kFloat, 1}, {"m_WateringPos.z", T::kFloat, 1},
                     {"m_dwInspectionsToday", T::kInt, 1}, {"m_dwRepairsToday", T::kInt, 1},
                     {"m_dwVandalsToday", T::kInt, 1}, {"m_dwWateredToday", T::kInt, 1}, {"m_ActionState", T::kInt, 1}}) &&
             StaffLayer(b);
    case 9:
      // The counters are 7 rows of 5 ints, 35 values, with one entry per row and the row number in
      // the label. Normalize turns "counters[3]" into "counters[]", so a single rule can cover the
      // rows. The attached sprite cuts the list as it does for type 7.
      return Fields(b, "",
                    {{"m_sRepCount", T::kInt, 1}, {"m_talking_id", T::kInt, 1}, {"counters[0]", T::kIntArray, 5},
                     {"counters[1]", T::kIntArray, 5}, {"counters[2]", T::kIntArray, 5}, {"counters[3]", T::kIntArray, 5},
                     {"counters[4]", T::kIntArray, 5}, {"counters[5]", T::kIntArray, 5}, {"counters[6]", T::kIntArray, 5},
                     {"m_ReturnAnimation", T::kString, 0}, {"m_CurrAnimation", T::kString, 0},
                     {"m_LeaveState", T::kInt, 1}, {"m_StopAction", T::kBool, 1}, {"m_ActionState", T::kInt, 1}}) &&
             AttachedSprite(b, "attached sprite") &&
             Fields(b, "",
                    {{"m_AttachedOffsetX", T::kInt, 1}, {"m_AttachedOffsetY", T::kInt, 1}, {"m_FeedbackStatus", T::kInt, 1},
                     {"m_RequiredFeedback", T::kInt, 1}, {"m_CurrentFeedback", T::kInt, 1},
                     {"m_GuestsTalkedToToday", T::kInt, 1}, {"m_MinTalkTime", T::kInt, 1}, {"m_MaxTalkTime", T::kInt, 1},
                     {"m_fTimeWithGuests", T::kFloat, 1}, {"m_bSentToGuest", T::kBool, 1},
                     {"m_GuestOffSetPosY", T::kFloat, 1}, {"m_GuestOffSetPosX", T::kFloat, 1},
                     {"m_GuestOpinionValue", T::kInt, 1}}) &&
             StaffLayer(b);
    case 10:
      return Fields(b, "",
                    {{"m_sBuilderCount", T::kInt, 1}, {"m_NearestValidTileX", T::kInt, 1}, {"m_NearestValidTileY", T::kInt, 1},
                     {"m_NumBuildersWhistling", T::kInt, 1}, {"m_NumTimesPlayedAnimInRow", T::kInt, 1},
                     {"m_fLastTaskTime", T::kFloat, 1}, {"m_BuilderNumber", T::kInt, 1}, {"m_HomePoint.x", T::kFloat, 1},
                     {"m_HomePoint.y", T::kFloat, 1}, {"m_HomePoint.z", T::kFloat, 1}, {"m_ActionState", T::kInt, 1},
                     {"m_Night", T::kInt, 1}, {"m_InHut", T::kInt, 1}, {"m_CurrentFeedback", T::kInt, 1},
                     {"m_FeedbackStatus", T::kInt, 1}, {"m_RequiredFeedback", T::kInt, 1}, {"m_BuilderLocation", T::kInt, 1},
                     {"m_JobType", T::kInt, 1}, {"m_LastStartTime", T::kInt, 1}, {"m_bCheckForJobs", T::kBool, 1},
                     {"m_WaitTillMorning", T::kInt, 1}}) &&
             StaffLayer(b);
    case 11:
      return Fields(b, "",
                    {{"m_sCleanerCount", T::kInt, 1}, {"m_bLitterFound", T::kBool, 1}, {"m_bToiletFound", T::kBool, 1},
                     {"m_bBinFound", T::kBool, 1}, {"m_bCleanToilets", T::kBool, 1}, {"m_bCleanLitter", T::kBool, 1},
                     {"m_bCleanBins", T::kBool, 1}, {"m_fLastTaskTime", T::kFloat, 1}, {"m_LitterDistance", T::kInt, 1},
                     {"m_ToiletsToday", T::kInt, 1}, {"m_BinsToday", T::kInt, 1}, {"m_LitterToday", T::kInt, 1},
                     {"m_BusyToilet", T::kInt, 1}, {"m_FeedbackStatus", T::kInt, 1}, {"m_RequiredFeedback", T::kInt, 1},
                     {"m_CurrentFeedback", T::kInt, 1}, {"m_BinPos.x", T::kFloat, 1}, {"m_BinPos.y", T::kFloat, 1},
                     {"m_BinPos.z", T::kFloat, 1}, {"m_ActionState", T::kInt, 1}, {"m_UrgentType", T::kInt, 1},
                     {"m_bUrgentClean", T::kBool, 1}}) &&
             StaffLayer(b);
    case 12:
      // Two entries are named m_FineOffsetY, and each reads a float of its own, so three floats
      // lie between m_fFineTotalToday and m_FineLevel. Find tells equal names apart by the
      // occurrence number alone.
      return Fields(b, "",
                    {{"m_sGuardCount", T::kInt, 1}, {"m_dwOffenderID", T::kInt, 1}, {"m_dwFightWithID", T::kInt, 1},
                     {"m_fTolerance", T::kFloat, 1}, {"m_eTolerance", T::kUint, 1}, {"m_eSeverity", T::kUint, 1},
                     {"m_eAction", T::kUint, 1}, {"m_bDoubleFine", T::kBool, 1}, {"m_bMisdemeanourFound", T::kBool, 1},
                     {"m_bShouldReprimand", T::kBool, 1}, {"m_bShouldDetain", T::kBool, 1}, {"m_NotEnoughBins", T::kBool, 1},
                     {"m_MisdemeanourPos.x", T::kFloat, 1}, {"m_MisdemeanourPos.y", T::kFloat, 1},
                     {"m_MisdemeanourPos.z", T::kFloat, 1}, {"m_iNumMinorFinesToday", T::kUint, 1},
                     {"m_iNumSeriousFinesToday", T::kUint, 1}, {"m_iNumVandals", T::kUint, 1}, {"m_iNumFights", T::kUint, 1},
                     {"m_iNumJailed", T::kUint, 1}, {"m_FeedbackStatus", T::kInt, 1}, {"m_RequiredFeedback", T::kInt, 1},
                     {"m_CurrentFeedback", T::kInt, 1}, {"m_ActionState", T::kInt, 1}, {"m_fMinorFineAmount", T::kFloat, 1},
                     {"m_fSeriousFineAmount", T::kFloat, 1}, {"m_fFineTotalToday", T::kFloat, 1},
                     {"m_FineOffsetX", T::kFloat, 1}, {"m_FineOffsetY", T::kFloat, 1}, {"m_FineOffsetY", T::kFloat, 1},
                     {"m_FineLevel", T::kInt, 1}, {"m_iNumCautioned", T::kUint, 1}}) &&
             StaffLayer(b);
    case 13:
      // Type 13 goes from its own ten fields straight to the moving layer, without the staff
      // layer. The swim circle is four single entries with the index in the label, not one array.
      return Fields(b, "",
                    {{"m_dwAlertRange", T::kInt, 1}, {"m_dwSniffRange", T::kInt, 1}, {"m_SwimCircleRect[0]", T::kUint, 1},
                     {"m_SwimCircleRect[1]", T::kUint, 1}, {"m_SwimCircleRect[2]", T::kUint, 1},
                     {"m_SwimCircleRect[3]", T::kUint, 1}, {"m_dwActionState", T::kInt, 1}, {"m_dwMyVictim", T::kInt, 1},
                     {"m_dwGuestsEaten", T::kInt, 1}, {"m_dwOwner", T::kInt, 1}}) &&
             MovingLayer(b);
    default:
      // Besides 14 to 18 and 20, type 0 and numbers above 20 would also arrive here and be read as
      // a performer. The caller has to settle the range beforehand; ObjectClassLabel gives null
      // for just those values.
      return Performer(b, type);
  }
}

}  // namespace vux::convert::detail
