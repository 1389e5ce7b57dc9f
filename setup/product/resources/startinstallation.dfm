object startinstallation: TWizardPage
  Caption = 'Ready to install'
  Width = 500
  Height = 360
  object Message: TLabel
    Caption = 'ZelvoMap goes to $TARGETDIR$.'
    Left = 24
    Top = 72
    Width = 452
    Height = 48
  end
end
