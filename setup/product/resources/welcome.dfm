object welcome: TWizardPage
  Caption = 'Welcome'
  Width = 500
  Height = 360
  object Message: TLabel
    Caption = 'This installs ZelvoMap, the sample-map editor.'
    Left = 24
    Top = 72
    Width = 452
    Height = 48
  end
end
