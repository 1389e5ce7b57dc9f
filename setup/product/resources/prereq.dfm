object prereq: TWizardPage
  Caption = 'Missing packages'
  Width = 500
  Height = 360
  object Message: TLabel
    Caption = 'ZelvoMap needs these Debian packages: $PRELIST$'
    Left = 24
    Top = 72
    Width = 452
    Height = 48
  end
end
