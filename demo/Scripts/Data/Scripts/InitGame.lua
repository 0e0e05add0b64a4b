-- The sample game's first script. The engine runs it from Scripts.pak before the window exists,
-- then calls the functions below by name: InitResources, StartApplication, PerformExit, ...
--
-- The game: a menu where a player names themself and sets the options, and one room to solve.
-- Each player's progress is kept in their profile (Saves/Players.xml), so it is there again
-- when the game starts next time.
dofile("Data/Scripts/Game.lua")

function RegisterConsoleCommands()
end

-- Sounds are loaded once; the sliders of the menu set their volumes.
function InitResources()
    LoadMusic("theme", "Data\\Music\\Theme.wav")
    LoadSound("click", "Data\\Sounds\\Click.wav")
    LoadSound("pickup", "Data\\Sounds\\PickUp.wav")
    LoadVoice("hello", "Data\\Voices\\Hello.wav")
end

function StartApplication()
    Game.Say("started on a " .. SCR_W .. " x " .. SCR_H .. " screen")
    PlayMusic("theme", true)
    Game.ShowMenu()
end

-- Alt+F4, closing the window and the menu's Quit all end here: the profiles are saved, so a
-- player's progress survives however the game ends.
function PerformExit()
    PlayerProfilesManager:SavePlayers()
    Game.Say("goodbye")
end

function AppFocusLost()
end

function AppFocusGain()
end

function FullScreenChange()
end

-- What the engine has to tell the player (a screen mode it could not set, for one).
function DisplayMessage(caption, text)
    Game.Say(caption .. ": " .. text)
    if Game.menu then Game.menu:GetAssociatedLuaObject().message:SetText(caption .. ": " .. text) end
end

function WideScreenChange()
end
