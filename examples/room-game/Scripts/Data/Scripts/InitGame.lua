-- The room game: a title, then a hall with a key and a lamp to take and a locked door; the key
-- opens it, and the door leads to a garden. The open door is a saved flag: on the next start it
-- is open.
dofile("Data/Scripts/Rooms.lua")

FONT = "Data\\Fonts\\Main.fnt"

function InitResources()
    LoadSound("click", "Data\\Sounds\\Click.wav")
    LoadSound("pickup", "Data\\Sounds\\PickUp.wav")
    LoadMusic("theme", "Data\\Music\\Theme.wav")
end

function StartApplication()
    Progress.EnsurePlayer()
    Say("started, the door is " .. (Progress.Has("door_open") and "open" or "locked"))
    PlayMusic("theme", true)  -- true: fade in; the music loops
    GM:SetCurrentScreen(CreateScriptedScreen("Data/Scripts/Title.lua", "CTitle"))
end

function PerformExit()
    Say("goodbye")
end

function RegisterConsoleCommands() end
function AppFocusLost() end
function AppFocusGain() end
function FullScreenChange() end
function WideScreenChange() end
function DisplayMessage(caption, text) Say(caption .. ": " .. text) end
