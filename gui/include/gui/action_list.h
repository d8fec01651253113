#pragma once
// Every button action once, in table order: X(entry, "name") starts an action,
// A(entry, "name") is a further name of the action before it.
#define VUX_GUI_ACTIONS(X, A)                                                                               \
  X(CameraMode, "CameraMode") X(DoCameraGrab, "DoCameraGrab") X(LockCamera, "LockCamera")                  \
  X(ZoomIn, "ZoomIn") X(ZoomOut, "ZoomOut")                                                                \
  X(IncMaxDist, "IncMaxDist") A(IncMaxDist, "IncMinDist") X(DecMaxDist, "DecMaxDist")                      \
  A(DecMaxDist, "DecMinDist")                                                                              \
  X(ToggleRadarSize, "ToggleRadarSize") X(ToggleProgressSize, "ToggleProgressSize")                        \
  X(ShowTickerList800, "ShowTickerList800") X(ShowTickerList640, "ShowTickerList640")                      \
  X(MP3List, "MP3List") X(MP3Refresh, "MP3_Refresh") X(MP3RefreshConfirm, "MP3_RefreshConfirm")            \
  X(MP3VolUp, "MP3_VolUp") X(MP3VolDown, "MP3_VolDown") X(MP3Sun, "MP3_Sun") X(MP3Moon, "MP3_Moon")        \
  X(MP3Repeat, "MP3_Repeat") X(MP3Shuffle, "MP3_Shuffle") X(MP3Delete, "MP3_Delete")                       \
  X(MP3MoveUp, "MP3_MoveUp") X(MP3MoveDown, "MP3_MoveDown") X(MP3Play, "MP3Play") A(MP3Play, "MP3_AmpPlay") \
  X(MP3Next, "MP3Next") X(MP3Previous, "MP3Previous") X(MP3Stop, "MP3Stop") X(MP3Pause, "MP3Pause")        \
  X(MP3Default, "MP3_Default")                                                                             \
  X(ExitDialog, "ExitDialog") X(ExitDialogResume, "ExitDialogResume")                                      \
  X(ExitDialogMessage, "ExitDialogMessage") X(ClosePause, "ClosePause") X(ShowGoal, "ShowGoal")            \
  X(InGameOptions, "InGameOptions") X(ExitOptions, "ExitOptions") X(ResetVideoOptions, "ResetVideoOptions") \
  X(ResetAudioOptions, "ResetAudioOptions")                                                                \
  X(LoadGameMenu, "LoadGameMenu") X(LoadGamePanel, "LoadGamePanel") X(SaveGamePanel, "SaveGamePanel")      \
  X(ExitLoadGame, "ExitLoadGame") X(LoadGame, "LoadGame") X(SaveGame, "SaveGame")                          \
  X(SaveGameConfirm, "SaveGameConfirm") X(DeleteSaveGame, "DeleteSaveGame")                                \
  X(DeleteLoadGame, "DeleteLoadGame") X(DeleteSaveGameConfirm, "DeleteSaveGameConfirm")                    \
  X(DeleteLoadGameConfirm, "DeleteLoadGameConfirm") X(ExitSaveOK, "ExitSaveOK")                            \
  X(PowerPanel, "PowerPanel") X(MoneyPanel, "MoneyPanel") X(IslandStatus, "IslandStatus")                  \
  X(FerryPanel, "FerryPanel") X(ObjectBrowser, "ObjectBrowser") X(GuestBrowser, "GuestBrowser")            \
  X(None, "NONE") X(StartNewGame, "StartNewGame") X(ExitWindows, "ExitWindows")                            \
  X(ExitWindowsConfirm, "ExitWindowsConfirm") X(ShowMainMenu, "ShowMainMenu") X(ExtrasMenu, "ExtrasMenu")  \
  X(ShowScenSel, "ShowScenSel") X(PlaySandBox, "PlaySandBox") X(ResetGame, "ResetGame")                    \
  X(ResetGameConfirm, "ResetGameConfirm") X(ExitGame, "ExitGame") X(ExitGameConfirm, "ExitGameConfirm")    \
  X(WonGame, "WonGame") X(CreditsMenu, "CreditsMenu") X(ResetProgress, "ResetProgress")                    \
  X(ResetProgressConfirm, "ResetProgressConfirm")                                                          \
  X(BuildList, "BuildList") X(PlaceBuilding, "PlaceBuilding") X(SaveGridMap, "SaveGridMap")                \
  X(PaintMap, "PaintMap") X(ExitBuildMode, "ExitBuildMode") A(ExitBuildMode, "StopPaint")                  \
  X(SceneryPanel, "SceneryPanel") X(ExitSceneryPanel, "ExitSceneryPanel")                                  \
  X(MinSceneryPanel, "MinSceneryPanel") X(SceneryDozer, "SceneryDozer")                                    \
  X(SellButton, "SellButton") X(ConfirmSell, "ConfirmSell") X(BreakObject, "BreakObject")                  \
  X(CallRepair, "CallRepair") X(CallCleaner, "CallCleaner") X(OpenBuilding, "OpenBuilding")                \
  X(CloseBuilding, "CloseBuilding") X(NextBuilding, "NextBuilding") X(PrevBuilding, "PrevBuilding")        \
  X(CleanerBrowser, "CleanerBrowser") X(BuilderBrowser, "BuilderBrowser")                                  \
  X(MechanicBrowser, "MechanicBrowser") X(RepBrowser, "RepBrowser") X(LifeguardBrowser, "LifeguardBrowser") \
  X(SecurityBrowser, "SecurityBrowser") X(HireNewStaff, "HireNewStaff") X(DismissStaff, "DismissStaff")    \
  X(DismissConfirm, "DismissConfirm") X(StaffFire, "StaffFire") X(NextStaff, "NextStaff")                  \
  X(PrevStaff, "PrevStaff") X(StaffSend, "StaffSend") X(StaffHome, "StaffHome")                            \
  X(IncStaffHours, "IncStaffHours") X(DecStaffHours, "DecStaffHours") X(SetStaffWages, "SetStaffWages")    \
  X(SetStaffShift, "SetStaffShift") X(StaffSetAllWages, "StaffSetAllWages")                                \
  X(StaffSetAllShift, "StaffSetAllShift") X(CleanerIcon, "CleanerIcon") X(BuilderIcon, "BuilderIcon")     \
  X(MechanicIcon, "MechanicIcon") X(RepIcon, "RepIcon") X(LifeguardIcon, "LifeguardIcon")                  \
  X(SecurityIcon, "SecurityIcon")
