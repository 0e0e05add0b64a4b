-- The main menu, a scripted screen: the engine calls CMainMenu(name, screen) once and raises the
-- screen's events on the table it returns ("OnButtonPress" with a button's name,
-- "OnListboxClicked" with the list box and the line's text, "OnUpdate" every frame, ...).
--
-- Left: the player's name, "Add player" and the list of players (a click picks one). Right: the
-- options (music and sound volumes, full screen) and the buttons to play and to quit.

local LEFT, RIGHT = 280, 744
local WHITE, GOLD = "FFFFFFFF", "FFFFD060"

local Menu = Game.Class()

function CMainMenu(name, screen)
    local self = setmetatable({ screen = screen }, Menu)
    Game.Picture("menu_background", "Data\\Textures\\Backgrounds\\Menu.png", SCR_W / 2, SCR_H / 2):AttachTo(screen)
    Game.Text(screen, "GAMETITLE", SCR_W / 2, 64, GOLD)

    -- The player's name: typed into the field, taken by Enter or by "Add player".
    Game.Text(screen, "PLAYERS_NAME", LEFT, 150, WHITE)
    Game.Picture("name_backdrop", "Data\\Textures\\Gui\\ListSelection.png", LEFT, 196, Game.LAYER_CONTROLS - 1):AttachTo(screen)
    self.name = CreateTextField()
    self.name:SetName("player_name")
    self.name:SetFontName(Game.FONT)
    self.name:SetRect(0, 0, 320, 40)
    self.name:SetXY(LEFT, 196)
    self.name:SetEditable(true)
    self.name:SetMaxLength(16)
    self.name:SetAction("AddPlayer", self)
    self.name:SetLayer(Game.LAYER_CONTROLS)
    self.name:AttachTo(screen)
    Game.Button(screen, "add_player", "PLAYERS_ADD", LEFT, 266)

    -- Everyone who has played on this machine; the current player is highlighted.
    self.players = CreateListBoxEntity("players", screen)
    self.players:SetFont(Game.FONT)
    self.players:SetSelectSprite(GetAnimation("ListSelection"))
    self.players:SetLineHeight(32)
    self.players:SetXY(LEFT, 484)  -- the centre: the size is laid out around it
    self.players:SetRectSize(380, 288)
    self.players:SetLayer(Game.LAYER_CONTROLS)
    self.players:AttachTo(screen)
    Game.Picture("players_frame", "Data\\Textures\\Gui\\ListBox.png", LEFT, 484, Game.LAYER_CONTROLS - 1):AttachTo(screen)
    self:ListPlayers()

    -- Options: the volumes go to the game manager, which keeps them in the player's profile.
    Game.Text(screen, "OPTIONS_MUSIC", RIGHT, 150, WHITE)
    self.music = self:Slider("music", 196, GM:GetMusicVolume(), "MusicVolume")
    Game.Text(screen, "OPTIONS_SOUND", RIGHT, 250, WHITE)
    self.sound = self:Slider("sound", 296, GM:GetSoundVolume(), "SoundVolume")

    self.fullScreen = CreateCheckBox()
    self.fullScreen:SetName("full_screen")
    self.fullScreen:SetRect(0, 0, 48, 48)
    self.fullScreen:SetXY(RIGHT - 120, 370)
    self.fullScreen:SetOnTexture("Data\\Textures\\Gui\\CheckOn.png")
    self.fullScreen:SetOffTexture("Data\\Textures\\Gui\\CheckOff.png")
    self.fullScreen:SetState(GM:GetFullScreen() and 1 or 0)
    self.fullScreen:SetAction("FullScreen", self, self.fullScreen)
    self.fullScreen:SetLayer(Game.LAYER_CONTROLS)
    self.fullScreen:AttachTo(screen)
    Game.Text(screen, "OPTIONS_FULLSCREEN", RIGHT + 30, 370, WHITE)

    self.play = Game.Button(screen, "play", "MENU_NEWGAME", RIGHT, 500)
    Game.Button(screen, "quit", "MENU_QUIT", RIGHT, 590)
    -- A line for what the engine has to tell the player (see DisplayMessage in InitGame.lua).
    self.message = CreateTextEntityWOLocalization(Game.FONT, "")
    self.message:SetXY(SCR_W / 2, 700)
    self.message:SetColor(GOLD)
    self.message:AttachTo(screen)
    self.message:SetLayer(Game.LAYER_CONTROLS)

    self:UpdatePlay()
    Game.Say("menu shown")
    return self
end

function Menu:Slider(name, y, value, action)
    local slider = CreateSlider()
    slider:SetName(name)
    slider:SetRect(0, 0, 320, 24)
    slider:SetXY(RIGHT, y)
    slider:SetKnobSize(32)
    slider:SetBackgroundTexture("Data\\Textures\\Gui\\SliderTrack.png")
    slider:SetFillTexture("Data\\Textures\\Gui\\SliderFill.png")
    slider:SetKnobTexture("Data\\Textures\\Gui\\SliderKnob.png")
    slider:SetValue(value)
    slider:SetContinuous(false)  -- the action runs once, at the release
    slider:SetAction(action, self, slider)
    slider:SetLayer(Game.LAYER_CONTROLS)
    slider:AttachTo(self.screen)
    return slider
end

function Menu:ListPlayers()
    self.players:RemoveAllItems()
    local list = PlayerProfilesManager:GetPlayers()
    local current = Game.Player()
    for i = 0, list:size() - 1 do
        local player = list:get(i)
        self.players:AddItem(player.name, i)
        if current ~= nil and player.name == current.name then self.players:SetSelectedPos(i) end
    end
end

-- "Continue" once the current player has been in the room; nothing to play without a player.
function Menu:UpdatePlay()
    local player = Game.Player()
    self.play:SetEnabled(player ~= nil)
    self.play:SetTitle(GetString(Game.Has("visited") and "MENU_CONTINUE" or "MENU_NEWGAME"))
end

function Menu:AddPlayer()
    local name = self.name:GetText()
    if name == "" then return end
    -- A name that cannot be a file stays in the field to be changed; standard error says why.
    if PlayerProfilesManager:GetPlayer(name) == nil and not PlayerProfilesManager:AddPlayer(name) then
        self.message:SetText(GetString("PLAYERS_NAME_REFUSED"))
        self.refused = true
        Game.Say("name refused: " .. name)
        return
    end
    if self.refused then self.message:SetText("") end
    self.refused = nil
    self:SelectPlayer(name)
    self.name:SetText("")
end

function Menu:SelectPlayer(name)
    PlayerProfilesManager:SetCurrPlayer(name)
    PlayerProfilesManager:SavePlayers()
    Game.Say("player " .. name)
    self:ListPlayers()
    self:UpdatePlay()
end

function Menu:MusicVolume(slider)
    GM:SetMusicVolume(slider:GetValue())
    Game.Say(string.format("music volume %.2f", slider:GetValue()))
end

function Menu:SoundVolume(slider)
    GM:SetSoundVolume(slider:GetValue())
    PlaySound("click")  -- so the player hears the new volume
    Game.Say(string.format("sound volume %.2f", slider:GetValue()))
end

function Menu:FullScreen(box)
    GM:SetFullScreen(box:GetState() ~= 0)
    -- Widescreen where the desktop has room for it: a window must fit within the desktop.
    local wide = GM:IsWidescreenModeSupported()
    if GM:GetWideScreen() ~= wide then GM:SetWideScreen(wide) end
    Game.Say("full screen " .. tostring(box:GetState() ~= 0))
end

function Menu:OnButtonPress(name)
    if name == "add_player" then
        self:AddPlayer()
    elseif name == "play" then
        -- A disabled button still tells its screen of a press: nothing to play without a player.
        if Game.Player() == nil then return end
        Game.Say("entering the room")
        Game.EnterRoom()
    elseif name == "quit" then
        APP:PerformExit()
    end
end

function Menu:OnButtonMouseEnter(name)
    Game.Say("pointer on " .. name)
end

-- A list box tells which line was clicked through its selection, not through the event.
function Menu:OnListboxClicked(listbox, text)
    local name = self.players:GetSelectedName()
    if name ~= "" and name ~= Game.Player().name then self:SelectPlayer(name) end
end
