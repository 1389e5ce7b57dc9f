object maintenance: TWizardPage
  Caption = 'Change or remove ZelvoMap'
  Width = 500
  Height = 360
  object Message: TLabel
    Caption = 'ZelvoMap is installed in $TARGETDIR$.'
    Left = 24
    Top = 72
    Width = 452
    Height = 48
  end
end
