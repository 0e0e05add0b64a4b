-- The first script the engine runs, from Scripts.pak, before the window exists. It loads the
-- scripts every screen shares and defines the functions the engine calls by name.
dofile("Data/Scripts/Screens.lua")
dofile("Data/Scripts/Progress.lua")

-- Every text of the game is drawn in this bitmap font.
FONT = "Data\\Fonts\\Main.fnt"

-- Sounds are loaded once, under a name of the game's choosing.
function InitResources()
    LoadSound("click", "Data\\Sounds\\Click.wav")
end

-- The window is open: show the first screen.
function StartApplication()
    Progress.EnsurePlayer()
    Log("First game: started, " .. Progress.Clicks() .. " clicks so far")
    ShowScreen("Data/Scripts/Title.lua", "CTitle")
end

-- The game is closing; the players are saved after this.
function PerformExit()
    Log("First game: goodbye")
end

-- The engine calls these too; this game has nothing to do in them.
function RegisterConsoleCommands() end
function AppFocusLost() end
function AppFocusGain() end
function FullScreenChange() end
function WideScreenChange() end

-- A warning for the player (a screen mode the desktop cannot give): the log is enough here.
function DisplayMessage(caption, text)
    Log("First game: " .. caption .. ": " .. text)
end
