object progress: TWizardPage
  Caption = 'Installing'
  Width = 500
  Height = 360
  object Message: TLabel
    Caption = '$PROGRESSTEXT$'
    Left = 24
    Top = 72
    Width = 452
    Height = 48
  end
end
