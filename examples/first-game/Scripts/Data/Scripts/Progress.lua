-- The saved value: how often the lamp was clicked, kept in the current player's game state,
-- which the engine saves in the player's profile.
Progress = {}

-- A saved value belongs to a player: the first start makes one.
function Progress.EnsurePlayer()
    if PlayerProfilesManager:GetCurrPlayer() == nil then
        PlayerProfilesManager:AddPlayer("Player")
        PlayerProfilesManager:SetCurrPlayer("Player")
    end
end

function Progress.Clicks()
    local state = PlayerProfilesManager:GetCurrPlayer().gameState
    if not state:HasState("clicks") then return 0 end
    return tonumber(state:GetState("clicks"):Get(0))
end

function Progress.SetClicks(count)
    PlayerProfilesManager:GetCurrPlayer().gameState:SetState("clicks", tostring(count))
    PlayerProfilesManager:SavePlayers()
end
